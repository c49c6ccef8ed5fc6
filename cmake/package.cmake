# `make deb`: a Debian package of what `make install` installs, with /usr as its prefix. Its library
# dependencies are read from the binaries by dpkg-shlibdeps; the programs it starts are recommended.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lorvane)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Lorvane developers")
set(CPACK_PACKAGE_CONTACT "Lorvane <dev@lorvane.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "take, annotate and export screenshots")
set(CPACK_PACKAGE_DESCRIPTION "Lorvane takes screenshots and screen recordings and turns them into
finished pictures, documents and videos: annotate, edit, export and share.
It opens pictures, animations, videos and PDFs, and keeps annotations
editable in its own documents.")
set(CPACK_PACKAGE_FILE_NAME "lorvane_${PROJECT_VERSION}_amd64")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The install rules see /usr as their prefix (the desktop entry names /usr/bin/lorvane) and write
# below DESTDIR, which also keeps them from refreshing this machine's desktop caches.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${LV_SITE_ORIGIN}")
# Recording and trimming run ffmpeg, text recognition reads the English data, and the video view
# plays through GStreamer.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "ffmpeg, tesseract-ocr-eng, gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-libav")

# The program reads dpkg's lists of installed files, only to learn that it must not update itself.
install(FILES "${PROJECT_SOURCE_DIR}/packaging/lintian-overrides" DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME lorvane COMPONENT debian EXCLUDE_FROM_ALL)

# One package of the default rules and the package's own files.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)

include(CPack)
