# The Windows installer (NSIS, plugin/install/Installer.nsi), beside the ZIP:
#   cmake --build build-windows --target kt40-installer
# It installs what the archive holds, stripped, from a folder of its own.
find_program(KT40_MAKENSIS makensis)
if(NOT KT40_MAKENSIS)
    message(STATUS "makensis not found (apt-get install nsis): no installer target")
    return()
endif()

set(kt40_installer_stage "${CMAKE_BINARY_DIR}/installer/stage")
set(kt40_installer_icon "")
if(KT40_STANDALONE_ICON)
    set(kt40_installer_icon "${CMAKE_BINARY_DIR}/plugin/standalone-icon/icon.ico")
endif()
# Its welcome and finish pages' side picture, 164 x 314 (kt40-icon ... sidebar).
set(KT40_INSTALLER_SIDEBAR "" CACHE FILEPATH "BMP side picture of the Windows installer")
set(KT40_INSTALLER_FILE "${CMAKE_BINARY_DIR}/${KT40_PRODUCT_FILE_NAME}-${KT40_VERSION}-windows-x64-setup.exe")
add_custom_target(kt40-installer
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${kt40_installer_stage}"
    COMMAND "${CMAKE_COMMAND}" --install "${CMAKE_BINARY_DIR}" --prefix "${kt40_installer_stage}" --strip
    COMMAND "${CMAKE_COMMAND}"
        "-DSTAGE=${kt40_installer_stage}" "-DOUTFILE=${KT40_INSTALLER_FILE}" "-DVERSION=${KT40_VERSION}"
        "-DICON=${kt40_installer_icon}" "-DSIDEBAR=${KT40_INSTALLER_SIDEBAR}" "-DMAKENSIS=${KT40_MAKENSIS}" "-DWORK=${CMAKE_BINARY_DIR}/installer"
        "-DPRODUCT_NAME=${KT40_PLUGIN_NAME}" "-DCOMPANY=${KT40_COMPANY_NAME}"
        "-DPRODUCT_KEY=${KT40_PRODUCT_FILE_NAME}" "-DFOLDER_NAME=KT-40 Compressor"
        "-DSTANDALONE=${KT40_PRODUCT_FILE_NAME}.exe" "-DWEBSITE=${KT40_MAKER_WEBSITE}"
        -P "${CMAKE_CURRENT_LIST_DIR}/MakeInstaller.cmake"
    BYPRODUCTS "${KT40_INSTALLER_FILE}"
    COMMENT "Making ${KT40_PRODUCT_FILE_NAME}-${KT40_VERSION}-windows-x64-setup.exe"
    VERBATIM)
add_dependencies(kt40-installer KT40Compressor_VST3 KT40Compressor_Standalone kt40-render)
