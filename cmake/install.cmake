# `make install`: the program, its helpers and what makes it a desktop program (desktop entry, MIME
# type, icons, metainfo, man page), under CMAKE_INSTALL_PREFIX. Included last, when every target is
# known. The layout is in install_layout.cmake; `make deb` packs the same rules (package.cmake).

# Every executable built beside the program is a helper that the installed program needs too.
function(lv_check_helper_list dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(output ${target} RUNTIME_OUTPUT_DIRECTORY)
    if(type STREQUAL "EXECUTABLE" AND output STREQUAL "${CMAKE_BINARY_DIR}/app" AND NOT target IN_LIST LV_HELPER_PROGRAMS)
      message(FATAL_ERROR "${target} is built beside the program but is not in LV_HELPER_PROGRAMS "
                          "(cmake/install_layout.cmake), so an installed Lorvane would not have it: add it there")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    lv_check_helper_list(${subdir})
  endforeach()
endfunction()
lv_check_helper_list(${PROJECT_SOURCE_DIR})

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(GZIP_PROGRAM gzip REQUIRED)

include(GNUInstallDirs)

set(stage "${CMAKE_BINARY_DIR}/packaging")
set(packaging "${PROJECT_SOURCE_DIR}/packaging")
file(MAKE_DIRECTORY "${stage}")

# The icon in every size a desktop asks for, drawn from the one SVG at build time.
set(icon_svg "${packaging}/${LV_APP_ID}.svg")
set(icon_pngs "")
foreach(size 16 22 24 32 48 64 128 256 512)
  set(png "${stage}/icons/${size}x${size}/apps/${LV_APP_ID}.png")
  add_custom_command(
    OUTPUT "${png}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${stage}/icons/${size}x${size}/apps"
    COMMAND "${RSVG_CONVERT}" --width ${size} --height ${size} --output "${png}" "${icon_svg}"
    DEPENDS "${icon_svg}"
    VERBATIM)
  list(APPEND icon_pngs "${png}")
endforeach()

# Debian keeps manual pages compressed, without a time stamp so that builds are repeatable.
configure_file("${packaging}/lorvane.1.in" "${stage}/lorvane.1" @ONLY)
configure_file("${packaging}/changelog.in" "${stage}/changelog" @ONLY)
foreach(page lorvane.1 changelog)
  add_custom_command(
    OUTPUT "${stage}/${page}.gz"
    COMMAND "${GZIP_PROGRAM}" -9 -n -f -k "${stage}/${page}"
    DEPENDS "${stage}/${page}"
    VERBATIM)
endforeach()
add_custom_target(lv_desktop_files ALL DEPENDS ${icon_pngs} "${stage}/lorvane.1.gz" "${stage}/changelog.gz")

configure_file("${packaging}/${LV_APP_ID}.metainfo.xml.in" "${stage}/${LV_APP_ID}.metainfo.xml" @ONLY)

# A link that points into the program's folder whatever the prefix; installed as the link itself.
file(RELATIVE_PATH bin_to_program "/${CMAKE_INSTALL_BINDIR}" "/${LV_PROGRAM_DIR}/lorvane")
file(CREATE_LINK "${bin_to_program}" "${stage}/lorvane" SYMBOLIC)

# The rules run in this order: the check comes before anything is copied.
install(CODE "set(LV_INSTALL_DESTINATIONS \"${CMAKE_INSTALL_BINDIR};${LV_PROGRAM_DIR};${CMAKE_INSTALL_DATADIR}\")
              include(\"${PROJECT_SOURCE_DIR}/cmake/check_install_prefix.cmake\")")
install(TARGETS lorvane ${LV_HELPER_PROGRAMS} RUNTIME DESTINATION ${LV_PROGRAM_DIR})
install(FILES "${stage}/lorvane" DESTINATION ${CMAKE_INSTALL_BINDIR})
install(CODE "set(LV_DESKTOP_TEMPLATE \"${packaging}/${LV_APP_ID}.desktop.in\")
              set(LV_DESKTOP_STAGE \"${stage}\")
              set(LV_DESKTOP_PROGRAM \"${CMAKE_INSTALL_BINDIR}/lorvane\")
              set(LV_DESKTOP_DESTINATION \"${CMAKE_INSTALL_DATADIR}/applications\")
              include(\"${PROJECT_SOURCE_DIR}/cmake/desktop_entry.cmake\")")
install(FILES "${packaging}/${LV_APP_ID}.mime.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME ${LV_APP_ID}.xml)
install(DIRECTORY "${stage}/icons/" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES "${icon_svg}" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES "${stage}/${LV_APP_ID}.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES "${stage}/lorvane.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES "${packaging}/copyright" "${stage}/changelog.gz" DESTINATION ${CMAKE_INSTALL_DOCDIR})
# A package's caches are refreshed by the package manager; a direct install refreshes them itself.
install(CODE "if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
                include(\"${PROJECT_SOURCE_DIR}/cmake/desktop_caches.cmake\")
                lv_refresh_desktop_caches(\"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}\")
              endif()")

# An install into a throw-away prefix, checked with the desktop's own tools (scripts/install-deps).
add_test(NAME install_into_prefix
         COMMAND "${packaging}/tests/install-test" "${CMAKE_BINARY_DIR}" "${PROJECT_SOURCE_DIR}" "${PROJECT_VERSION}"
                 "${LV_APP_ID}" "${LV_PROGRAM_DIR}" ${LV_HELPER_PROGRAMS})
set_tests_properties(install_into_prefix PROPERTIES LABELS install TIMEOUT 120)
