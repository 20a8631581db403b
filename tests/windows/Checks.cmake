# Programs that check the Windows build under Wine (scripts/windows.sh).

# The AAX module as a host loads it, and its version resource.
add_executable(kt40-aax-module-check ${PROJECT_SOURCE_DIR}/tests/windows/AaxModuleCheck.cpp)
target_link_libraries(kt40-aax-module-check PRIVATE version kt40_warnings)

# The Standalone starts, shows its panel and quits when its window closes.
add_executable(kt40-standalone-check ${PROJECT_SOURCE_DIR}/tests/windows/StandaloneCheck.cpp)
target_link_libraries(kt40-standalone-check PRIVATE gdi32 user32 kt40_warnings)

# JUCE's own VST3 hosting with the same contract checks as on Linux.
include(${PROJECT_SOURCE_DIR}/tests/hosts/vst3/Vst3Host.cmake)
kt40_add_vst3_host(kt40-vst3-contract)
target_sources(kt40-vst3-contract PRIVATE ${PROJECT_SOURCE_DIR}/tests/windows/Vst3ContractHost.cpp)
# Debian's JUCE keeps no PNG or JPEG decoder of its own: ours, as in the plug-in.
target_compile_definitions(kt40-vst3-contract PRIVATE JUCE_INCLUDE_PNGLIB_CODE=0 JUCE_INCLUDE_JPEGLIB_CODE=0)
target_link_libraries(kt40-vst3-contract PRIVATE PkgConfig::KT40_IMAGE_CODECS z)

# Where stored paths may lead, with Windows' drives and separators.
add_executable(kt40-file-reference-check ${PROJECT_SOURCE_DIR}/tests/windows/FileReferenceCheck.cpp)
target_link_libraries(kt40-file-reference-check PRIVATE KT40SharedCode)

# The VST3's user files in %APPDATA%, driven through its editor with Win32 input.
kt40_add_vst3_host(kt40-vst3-user-files)
target_sources(kt40-vst3-user-files PRIVATE ${PROJECT_SOURCE_DIR}/tests/windows/Vst3UserFilesHost.cpp)
target_compile_definitions(kt40-vst3-user-files PRIVATE JUCE_INCLUDE_PNGLIB_CODE=0 JUCE_INCLUDE_JPEGLIB_CODE=0)
target_link_libraries(kt40-vst3-user-files PRIVATE PkgConfig::KT40_IMAGE_CODECS z)
