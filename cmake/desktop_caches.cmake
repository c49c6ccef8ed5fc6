# The desktop reads MIME types, applications and icons through caches that the package manager
# refreshes after a package; an install or uninstall without one refreshes them itself. A missing
# tool or a failed refresh only delays what the desktop sees, so it is a warning.

function(lv_refresh_one tool)
  # Searched afresh each time: a variable of that name in the caller's scope would stand for the result.
  unset(program)
  find_program(program ${tool} NO_CACHE)
  if(NOT program)
    message(WARNING "${tool} is not installed: the desktop may not see Lorvane's file types and icon until it runs")
    return()
  endif()
  execute_process(COMMAND "${program}" ${ARGN} RESULT_VARIABLE failed OUTPUT_QUIET)
  if(failed)
    message(WARNING "${tool} ${ARGN} failed")
  endif()
endfunction()

# `share` is the prefix's data folder, such as ~/.local/share.
function(lv_refresh_desktop_caches share)
  if(IS_DIRECTORY "${share}/mime/packages")
    lv_refresh_one(update-mime-database "${share}/mime")
  endif()
  if(IS_DIRECTORY "${share}/applications")
    lv_refresh_one(update-desktop-database -q "${share}/applications")
  endif()
  # Only a theme folder with its index has a cache; a user's ~/.local/share/icons/hicolor has none.
  if(EXISTS "${share}/icons/hicolor/index.theme")
    lv_refresh_one(gtk-update-icon-cache -q -t "${share}/icons/hicolor")
  endif()
endfunction()
