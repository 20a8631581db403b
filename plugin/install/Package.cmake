# cpack -G DEB: a Debian package of what cmake --install installs, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${KT40_PACKAGE_NAME}")
set(CPACK_PACKAGE_VENDOR "${KT40_COMPANY_NAME}")
set(CPACK_PACKAGE_VERSION "${KT40_VERSION}")
set(CPACK_PACKAGE_CONTACT "${KT40_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KT40_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KT40_MAKER_WEBSITE}")
# A cross build is packaged for the machine it runs on (arm64 from aarch64-linux-gnu).
if(CMAKE_CROSSCOMPILING AND CMAKE_LIBRARY_ARCHITECTURE)
    execute_process(COMMAND dpkg-architecture -t "${CMAKE_LIBRARY_ARCHITECTURE}" -qDEB_HOST_ARCH
                    OUTPUT_VARIABLE kt40_deb_arch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(failed OR NOT kt40_deb_arch)
        message(FATAL_ERROR "dpkg-architecture does not know ${CMAKE_LIBRARY_ARCHITECTURE} (apt-get install dpkg-dev)")
    endif()
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${kt40_deb_arch}")
endif()
# Dependencies from the binaries (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "audio compressor and limiter (LV2, VST3, standalone)
The ${KT40_PLUGIN_NAME} is a stereo-linked peak compressor with a soft
knee, in two modes (compress 4:1 and limit 20:1), after a 20 Hz high-pass,
optional oversampled saturation and input gain, with make-up gain.
.
This package holds the LV2 plug-in for LV2 hosts, the VST3 plug-in for VST3
hosts, the compressor as a JACK or ALSA application with a desktop menu
entry, and kt40-render, which runs it over WAV, AIFF, FLAC and Ogg Vorbis
files and writes WAV or 24-bit FLAC.")
# Packed again with a larger xz window (RepackDeb.cmake).
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/RepackDeb.cmake")
include(CPack)
