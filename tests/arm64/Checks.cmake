# Programs that check the arm64 build under qemu (scripts/arm64.sh,
# tests/arm64/hosts_check.sh): the Linux test hosts, cross-built as they are.
# With KT40_BUILD_TESTS, tests/ makes the same targets (in tests/, where
# hosts_check.sh does not look); scripts/arm64.sh builds without.
if(KT40_BUILD_TESTS)
    return()
endif()

# Our lilv host, as hosts.lv2_lilv runs it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LILV REQUIRED IMPORTED_TARGET lilv-0)
add_executable(kt40-lv2-host ${PROJECT_SOURCE_DIR}/tests/hosts/lv2/Lv2HostCheck.cpp)
target_link_libraries(kt40-lv2-host PRIVATE kt40_demo_signal KT40SharedCode PkgConfig::LILV)
add_dependencies(kt40-lv2-host KT40Compressor_LV2 kt40-render)

# JUCE's VST3 hosting with the Linux host's main, as hosts.vst3_contract runs
# it (--contract). Not the Windows main: on Linux JUCE's message loop never
# sees its quit() once a bundle is loaded without an editor.
include(${PROJECT_SOURCE_DIR}/tests/hosts/vst3/Vst3Host.cmake)
kt40_add_vst3_host(kt40-vst3-host)
target_sources(kt40-vst3-host PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/hosts/vst3/Vst3HostCheck.cpp
    ${PROJECT_SOURCE_DIR}/tests/hosts/vst3/Vst3Headless.cpp)
find_package(X11 REQUIRED)
target_link_libraries(kt40-vst3-host PRIVATE X11::X11 X11::Xtst)

# Both compile JUCE's module sources in this directory.
kt40_quiet_juce_sources(.)
