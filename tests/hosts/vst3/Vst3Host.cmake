# A host on JUCE's own VST3 hosting, as JUCE-based DAWs use it, with the
# contract checks of Vst3Contract.h: it compiles its own JUCE modules and
# links none of the plug-in's code. Linux and Windows hosts add their own main.
function(kt40_add_vst3_host target)
    juce_add_console_app(${target})
    target_sources(${target} PRIVATE
        ${PROJECT_SOURCE_DIR}/tests/hosts/vst3/Vst3Contract.cpp
        ${PROJECT_SOURCE_DIR}/tools/DemoSignal.cpp)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(${target} PRIVATE
        JUCE_PLUGINHOST_VST3=1
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1)
    target_link_libraries(${target} PRIVATE
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_recommended_config_flags
        kt40_warnings)
    add_dependencies(${target} KT40Compressor_VST3)
endfunction()
