# Warnings are for our own code. JUCE's modules are compiled inside our
# targets but are not ours: their headers come in as system headers, and
# kt40_quiet_juce_sources() builds their sources without warnings, so a
# warning in the log is always one of ours. With KT40_WERROR (CI) it fails
# the build.
option(KT40_WERROR "Fail the build on a warning in our own code" OFF)

add_library(kt40_warnings INTERFACE)
target_compile_options(kt40_warnings INTERFACE -Wall -Wextra)
if(KT40_WERROR)
    target_compile_options(kt40_warnings INTERFACE -Werror)
endif()

# JUCE's module targets hand their include folders on as system folders.
foreach(module_target IN ITEMS
        juce_analytics juce_audio_basics juce_audio_devices juce_audio_formats
        juce_audio_plugin_client juce_audio_processors juce_audio_utils juce_box2d
        juce_core juce_cryptography juce_data_structures juce_dsp juce_events
        juce_graphics juce_gui_basics juce_gui_extra juce_opengl juce_osc
        juce_product_unlocking juce_video juce_vst3_headers juce_lilv_headers
        juce_audio_plugin_client_utils)
    if(TARGET ${module_target})
        get_target_property(dirs ${module_target} INTERFACE_INCLUDE_DIRECTORIES)
        if(dirs)
            set_property(TARGET ${module_target} APPEND PROPERTY INTERFACE_SYSTEM_INCLUDE_DIRECTORIES ${dirs})
        endif()
    endif()
endforeach()

# Call once every directory that compiles JUCE's module sources is added.
function(kt40_quiet_juce_sources)
    file(GLOB juce_sources "${JUCE_MODULES_DIR}/*/*.cpp" "${JUCE_MODULES_DIR}/*/*/*.cpp")
    set_source_files_properties(${juce_sources} DIRECTORY ${ARGN} PROPERTIES COMPILE_OPTIONS -w)
endfunction()
