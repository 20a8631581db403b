# Run by cpack after it made the Debian package: packs the same files again
# with xz at preset 9. Its 64 MiB window spans the plug-in binaries, so the
# pictures each self-contained bundle carries are stored about once; cpack's
# own xz cannot be given a preset.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(NOT package MATCHES "\\.deb$")
        continue()
    endif()
    set(tree "${package}.tree")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}" RESULT_VARIABLE failed)
    if(NOT failed)
        execute_process(COMMAND dpkg-deb --root-owner-group -Zxz -z9 --build "${tree}" "${package}.xz9"
                        OUTPUT_QUIET RESULT_VARIABLE failed)
    endif()
    file(REMOVE_RECURSE "${tree}")
    if(failed)
        file(REMOVE "${package}.xz9")
        message(FATAL_ERROR "could not pack ${package} again with xz -9")
    endif()
    file(RENAME "${package}.xz9" "${package}")
endforeach()
