# cmake --install on Windows: one folder laid out as users install it. The
# VST3 bundle goes to C:\Program Files\Common Files\VST3; the Standalone and
# the renderer run from wherever the folder is put (README, "Windows").
set(kt40_install_here "${CMAKE_CURRENT_LIST_DIR}")

# The binaries go in as targets, so that the archive gets them stripped.
install(TARGETS KT40Compressor_VST3
        LIBRARY DESTINATION "VST3/${KT40_PRODUCT_FILE_NAME}.vst3/Contents/x86_64-win")
# The icon is compiled into the program's resources; the file need not ship.
set_property(TARGET KT40Compressor_Standalone PROPERTY RESOURCE "")
install(TARGETS KT40Compressor_Standalone kt40-render RUNTIME DESTINATION .)

install(FILES "${PROJECT_SOURCE_DIR}/README.md" DESTINATION .)
install(FILES "${kt40_install_here}/copyright" DESTINATION licences RENAME COPYRIGHT.txt)
install(FILES "${PROJECT_SOURCE_DIR}/resources/fonts/LICENSE.txt" DESTINATION licences RENAME DejaVu-fonts.txt)
# The licences of everything linked in: the codecs come with theirs
# and zlib's (scripts/windows-deps.sh); the C++ and threads run-times are Debian's MinGW-w64 packages'.
if(KT40_WINDOWS_DEPS)
    install(DIRECTORY "${KT40_WINDOWS_DEPS}/share/licences/" DESTINATION licences)
endif()
foreach(package IN ITEMS gcc-mingw-w64-base mingw-w64-x86-64-dev)
    if(EXISTS "/usr/share/doc/${package}/copyright")
        install(FILES "/usr/share/doc/${package}/copyright" DESTINATION licences RENAME "${package}.txt")
    endif()
endforeach()
