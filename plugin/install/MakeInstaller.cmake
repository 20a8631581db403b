# Makes the Windows installer from a folder laid out as the ZIP archive is
# (plugin/install/WindowsInstall.cmake): VST3/<bundle> goes to the shared VST3
# folder, everything else to the installation folder.
#   cmake -DSTAGE=<folder> -DOUTFILE=<setup.exe> -DVERSION=1.3.0 [-DICON=<icon.ico>] [-DSIDEBAR=<picture.bmp>]
#         -DMAKENSIS=<makensis> -DWORK=<folder> -P MakeInstaller.cmake
# Identity values (PRODUCT_NAME, COMPANY, ...) come in the same way.
foreach(name IN ITEMS STAGE OUTFILE VERSION MAKENSIS WORK PRODUCT_NAME COMPANY PRODUCT_KEY
                      FOLDER_NAME STANDALONE WEBSITE)
    if(NOT DEFINED ${name} OR "${${name}}" STREQUAL "")
        message(FATAL_ERROR "MakeInstaller.cmake: ${name} is not set")
    endif()
endforeach()
if(NOT IS_DIRECTORY "${STAGE}/VST3")
    message(FATAL_ERROR "MakeInstaller.cmake: ${STAGE} holds no VST3 folder")
endif()

# An installed path in NSIS's terms.
function(kt40_installed_path relative out)
    if(relative MATCHES "^VST3/(.*)$")
        set(path "$COMMONFILES64/VST3/${CMAKE_MATCH_1}")
    else()
        set(path "$INSTDIR/${relative}")
    endif()
    string(REPLACE "/" "\\" path "${path}")
    set(${out} "${path}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${STAGE}" "${STAGE}/*")
list(SORT files)
set(install_lines "")
set(delete_lines "")
set(folders "")
set(current_folder "<none>")
foreach(file IN LISTS files)
    if(file MATCHES "[\"$`]")
        message(FATAL_ERROR "MakeInstaller.cmake: a file name NSIS would read as code: ${file}")
    endif()
    get_filename_component(folder "${file}" DIRECTORY)
    if(NOT folder STREQUAL current_folder)
        kt40_installed_path("${folder}" target)
        string(APPEND install_lines "SetOutPath \"${target}\"\n")
        set(current_folder "${folder}")
    endif()
    string(APPEND install_lines "File \"${STAGE}/${file}\"\n")
    kt40_installed_path("${file}" target)
    string(APPEND delete_lines "Delete \"${target}\"\n")
    # Every folder on the way, up to the two roots.
    while(folder AND NOT folder STREQUAL "VST3")
        list(APPEND folders "${folder}")
        get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
endforeach()

# The deepest first; only empty ones go, so nothing the user put there is lost.
list(REMOVE_DUPLICATES folders)
list(SORT folders)
list(REVERSE folders)
set(folder_lines "")
foreach(folder IN LISTS folders)
    kt40_installed_path("${folder}" target)
    string(APPEND folder_lines "RMDir \"${target}\"\n")
endforeach()

file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/files.nsh" "${install_lines}")
file(WRITE "${WORK}/unfiles.nsh" "${delete_lines}")
file(WRITE "${WORK}/undirs.nsh" "${folder_lines}")
# The licence page wants Windows' line ends.
file(READ "${STAGE}/licences/COPYRIGHT.txt" licence)
string(REPLACE "\r\n" "\n" licence "${licence}")
string(REPLACE "\n" "\r\n" licence "${licence}")
file(WRITE "${WORK}/licence.txt" "${licence}")

set(picture_defines "")
if(ICON)
    list(APPEND picture_defines "-DICON=${ICON}")
endif()
if(SIDEBAR)
    list(APPEND picture_defines "-DSIDEBAR=${SIDEBAR}")
endif()
execute_process(
    COMMAND "${MAKENSIS}" -V2 -NOCD ${picture_defines}
        "-DPRODUCT_NAME=${PRODUCT_NAME}" "-DCOMPANY=${COMPANY}" "-DVERSION=${VERSION}"
        "-DPRODUCT_KEY=${PRODUCT_KEY}" "-DFOLDER_NAME=${FOLDER_NAME}" "-DSTANDALONE=${STANDALONE}"
        "-DWEBSITE=${WEBSITE}" "-DLICENCE=${WORK}/licence.txt"
        "-DFILES=${WORK}/files.nsh" "-DUNFILES=${WORK}/unfiles.nsh" "-DUNDIRS=${WORK}/undirs.nsh"
        "-DOUTFILE=${OUTFILE}" "${CMAKE_CURRENT_LIST_DIR}/Installer.nsi"
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "makensis failed (${status})")
endif()
