# cmake --install: the plug-in bundles where Linux hosts look for them, the
# Standalone and the renderer on the PATH, the Standalone's desktop entry and
# icon, the manual pages and the package documents.
string(REGEX REPLACE "^https?://" "" kt40_domain "${KT40_MAKER_WEBSITE}")
set(KT40_PACKAGE_MAINTAINER "${KT40_COMPANY_NAME} <packages@${kt40_domain}>"
    CACHE STRING "The package's Maintainer field: a name and an e-mail address")

set(kt40_install_here "${CMAKE_CURRENT_LIST_DIR}")
set(kt40_generated "${CMAKE_BINARY_DIR}/install-files")
set(kt40_lv2_bundle "lib/lv2/${KT40_PRODUCT_FILE_NAME}.lv2")
set(kt40_vst3_bundle "lib/vst3/${KT40_PRODUCT_FILE_NAME}.vst3")
set(kt40_docs "share/doc/${KT40_PACKAGE_NAME}")
set(kt40_library_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The binaries go in as targets, so that --strip (and the package) strips them.
install(TARGETS KT40Compressor_LV2
        LIBRARY DESTINATION "${kt40_lv2_bundle}" PERMISSIONS ${kt40_library_permissions})
install(DIRECTORY "$<TARGET_FILE_DIR:KT40Compressor_LV2>/"
        DESTINATION "${kt40_lv2_bundle}" FILES_MATCHING PATTERN "*.ttl")
install(TARGETS KT40Compressor_VST3
        LIBRARY DESTINATION "${kt40_vst3_bundle}/Contents/${JUCE_TARGET_ARCHITECTURE}-linux"
        PERMISSIONS ${kt40_library_permissions})
install(TARGETS KT40Compressor_Standalone kt40-render RUNTIME DESTINATION bin)

configure_file("${kt40_install_here}/desktop-entry.desktop.in"
               "${kt40_generated}/${KT40_PACKAGE_NAME}.desktop" @ONLY)
install(FILES "${kt40_generated}/${KT40_PACKAGE_NAME}.desktop" DESTINATION share/applications)

# Icons and compressed documents are made at build time.
set(kt40_made_files)
foreach(size IN ITEMS 48 128 256)
    set(icon "${kt40_generated}/icons/${size}/${KT40_PACKAGE_NAME}.png")
    add_custom_command(OUTPUT "${icon}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${kt40_generated}/icons/${size}"
        COMMAND kt40-icon "${PROJECT_SOURCE_DIR}/resources/artwork" ${size} "${icon}"
        DEPENDS kt40-icon
                "${PROJECT_SOURCE_DIR}/resources/artwork/panelBackground.png"
                "${PROJECT_SOURCE_DIR}/resources/artwork/thresholdKnobStrip.png"
        VERBATIM)
    list(APPEND kt40_made_files "${icon}")
    install(FILES "${icon}" DESTINATION "share/icons/hicolor/${size}x${size}/apps")
endforeach()

# The Windows installer's side picture (scripts/windows.sh passes it on); not installed here.
set(sidebar "${kt40_generated}/installer-sidebar.bmp")
add_custom_command(OUTPUT "${sidebar}"
    COMMAND kt40-icon "${PROJECT_SOURCE_DIR}/resources/artwork" sidebar "${sidebar}"
    DEPENDS kt40-icon
            "${PROJECT_SOURCE_DIR}/resources/artwork/panelBackground.png"
            "${PROJECT_SOURCE_DIR}/resources/artwork/thresholdKnobStrip.png"
    VERBATIM)
list(APPEND kt40_made_files "${sidebar}")

string(TOUPPER "${KT40_PRODUCT_FILE_NAME}" KT40_PRODUCT_FILE_NAME_UPPER)
configure_file("${PROJECT_SOURCE_DIR}/tools/render/kt40-render.1.in" "${kt40_generated}/plain/kt40-render.1" @ONLY)
configure_file("${kt40_install_here}/standalone.1.in" "${kt40_generated}/plain/${KT40_PRODUCT_FILE_NAME}.1" @ONLY)
configure_file("${kt40_install_here}/changelog.in" "${kt40_generated}/plain/changelog" @ONLY)
foreach(document IN ITEMS kt40-render.1 ${KT40_PRODUCT_FILE_NAME}.1 changelog)
    # gzip -n: no name or time stamp, so the same sources give the same package.
    add_custom_command(OUTPUT "${kt40_generated}/${document}.gz"
        COMMAND ${CMAKE_COMMAND} -E copy "${kt40_generated}/plain/${document}" "${kt40_generated}/${document}"
        COMMAND gzip -9nf "${kt40_generated}/${document}"
        DEPENDS "${kt40_generated}/plain/${document}"
        VERBATIM)
    list(APPEND kt40_made_files "${kt40_generated}/${document}.gz")
endforeach()
add_custom_target(kt40-install-files ALL DEPENDS ${kt40_made_files})

install(FILES "${kt40_generated}/kt40-render.1.gz" "${kt40_generated}/${KT40_PRODUCT_FILE_NAME}.1.gz"
        DESTINATION share/man/man1)
install(FILES "${kt40_generated}/changelog.gz" "${kt40_install_here}/copyright" DESTINATION "${kt40_docs}")
