# Part of the install script: stops before anything is copied when the prefix cannot take the
# installation, so that a refused install leaves nothing half done. LV_INSTALL_DESTINATIONS are the
# folders under the prefix that the install writes into.

# Its names stay here: the install script that includes it goes on in the same scope.
block()
set(prefix "${CMAKE_INSTALL_PREFIX}")
if(NOT IS_ABSOLUTE "${prefix}")
  message(FATAL_ERROR "cannot install into \"${prefix}\": the prefix must be an absolute path")
endif()
# CMake takes a backslash for a folder separator, and a desktop entry cannot hold a line break.
if(prefix MATCHES "[\\\n\r]")
  message(FATAL_ERROR "cannot install into \"${prefix}\": its name holds a backslash or a line break")
endif()

set(how "install as the folder's owner (sudo make install PREFIX=${prefix}) or choose another PREFIX")
foreach(destination IN LISTS LV_INSTALL_DESTINATIONS)
  set(folder "$ENV{DESTDIR}${prefix}/${destination}")
  # The install makes the missing folders: the nearest one that is there must take them.
  while(NOT EXISTS "${folder}" AND NOT IS_SYMLINK "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
  if(NOT IS_DIRECTORY "${folder}")
    message(FATAL_ERROR "cannot install into ${prefix}: ${folder} is not a folder")
  endif()
  # Made and removed at once: only trying tells a read-only file system, or /proc, apart for root.
  execute_process(COMMAND mktemp -d -p "${folder}" .lorvane-install-check.XXXXXX
                  RESULT_VARIABLE not_writable OUTPUT_VARIABLE probe OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT not_writable)
    file(REMOVE_RECURSE "${probe}")
  else()
    message(FATAL_ERROR "cannot install into ${prefix}: you may not write to ${folder}; ${how}")
  endif()
endforeach()
endblock()
