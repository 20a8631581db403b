# The plug-in's identity, in one place. File and bundle names carry no spaces
# (lilv rejects a manifest path with a space); hosts show PLUGIN_NAME.
set(KT40_PLUGIN_NAME       "Quillon KT-40 Compressor")
set(KT40_PRODUCT_FILE_NAME "QuillonKT40Compressor")
set(KT40_COMPANY_NAME      "Quillon Audio")
set(KT40_MANUFACTURER_CODE "Quil")
set(KT40_PLUGIN_CODE       "Kvtr")
set(KT40_VERSION           "1.3.0")
# Its parts, for version resources and codes.
string(REPLACE "." ";" KT40_VERSION_PARTS "${KT40_VERSION}")
list(GET KT40_VERSION_PARTS 0 KT40_VERSION_MAJOR)
list(GET KT40_VERSION_PARTS 1 KT40_VERSION_MINOR)
list(GET KT40_VERSION_PARTS 2 KT40_VERSION_PATCH)
set(KT40_BUNDLE_ID         "com.QuillonAudio.QuillonKT40Compressor")
# The logo on the panel links here.
set(KT40_MAKER_WEBSITE     "https://quillonaudio.com")
set(KT40_LV2_URI           "https://quillonaudio.com/plugins/kt40-compressor")
# AAX: the effect identifier hosts file the plug-in under, and the category
# bits for dynamics (0x2) and effect (0x2000).
set(KT40_AAX_IDENTIFIER    "${KT40_BUNDLE_ID}")
set(KT40_AAX_CATEGORY      "0x2002")
# The Debian package, and the desktop entry and icon named after it.
set(KT40_PACKAGE_NAME      "quillon-kt40-compressor")
