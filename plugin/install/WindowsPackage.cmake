# cpack -G ZIP: the Windows archive, one top folder holding what
# plugin/install/WindowsInstall.cmake installs.
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME "${KT40_PRODUCT_FILE_NAME}")
set(CPACK_PACKAGE_VENDOR "${KT40_COMPANY_NAME}")
set(CPACK_PACKAGE_VERSION "${KT40_VERSION}")
set(CPACK_PACKAGE_FILE_NAME "${KT40_PRODUCT_FILE_NAME}-${KT40_VERSION}-windows-x64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
