# The version resource of a Windows binary, from plugin/Identity.cmake's values:
# Explorer's Details page and Windows' installer tools read it.
#   kt40_add_version_resource(<target> VFT_APP|VFT_DLL "<file description>" [INSTEAD_OF_JUCES])
# INSTEAD_OF_JUCES: JUCE gives the target a resource file of its own, whose
# version names the file instead of the product; ours takes its place there.
function(kt40_add_version_resource target file_type description)
    if(NOT WIN32)
        return()
    endif()
    set(KT40_RC_FILE_TYPE ${file_type})
    set(KT40_RC_DESCRIPTION "${description}")
    set(rc "${CMAKE_CURRENT_BINARY_DIR}/version-resources/${target}.rc")
    configure_file("${PROJECT_SOURCE_DIR}/plugin/VersionInfo.rc.in" "${rc}" @ONLY)
    if("INSTEAD_OF_JUCES" IN_LIST ARGN)
        get_target_property(sources ${target} SOURCES)
        list(FILTER sources EXCLUDE REGEX "/JuceLibraryCode/resources\\.rc$")
        set_property(TARGET ${target} PROPERTY SOURCES ${sources})
    endif()
    target_sources(${target} PRIVATE "${rc}")
endfunction()
