# Programs that check the Windows build under Wine (scripts/windows.sh).

# The AAX module as a host loads it, and its version resource.
add_executable(kt40-aax-module-check ${PROJECT_SOURCE_DIR}/tests/windows/AaxModuleCheck.cpp)
target_link_libraries(kt40-aax-module-check PRIVATE version kt40_warnings)

# The Standalone starts, shows its panel and quits when its window closes.
add_executable(kt40-standalone-check ${PROJECT_SOURCE_DIR}/tests/windows/StandaloneCheck.cpp)
target_link_libraries(kt40-standalone-check PRIVATE gdi32 user32 kt40_warnings)

# JUCE's own VST3 hosting, as on Linux: the host compiles its own JUCE modules
# and links none of the plug-in's code.
juce_add_console_app(kt40-vst3-contract)
target_sources(kt40-vst3-contract PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/windows/Vst3ContractHost.cpp
    ${PROJECT_SOURCE_DIR}/tests/hosts/vst3/Vst3Contract.cpp
    ${PROJECT_SOURCE_DIR}/tools/DemoSignal.cpp)
target_include_directories(kt40-vst3-contract PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(kt40-vst3-contract PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_MODAL_LOOPS_PERMITTED=1)
target_link_libraries(kt40-vst3-contract PRIVATE
    juce::juce_audio_processors
    juce::juce_audio_formats
    juce::juce_recommended_config_flags
    PkgConfig::KT40_IMAGE_CODECS
    z
    kt40_warnings)
add_dependencies(kt40-vst3-contract KT40Compressor_VST3)

# Where stored paths may lead, with Windows' drives and separators.
add_executable(kt40-file-reference-check ${PROJECT_SOURCE_DIR}/tests/windows/FileReferenceCheck.cpp)
target_link_libraries(kt40-file-reference-check PRIVATE KT40SharedCode)
