# Part of the install script: writes the desktop entry with the installed program's absolute path,
# so that the desktop starts it also from a prefix that is not on PATH (~/.local/bin often is not).
# Given LV_DESKTOP_TEMPLATE, LV_DESKTOP_STAGE (a build folder to write it in), LV_DESKTOP_PROGRAM and
# LV_DESKTOP_DESTINATION (both relative to the prefix).

# Its names stay here, but for the list of installed files: the install script that includes it goes
# on in the same scope.
block(PROPAGATE CMAKE_INSTALL_MANIFEST_FILES)
set(program "${CMAKE_INSTALL_PREFIX}/${LV_DESKTOP_PROGRAM}")

# The Exec key is a string (its backslashes escaped once) holding a command line: quoted, with a
# backslash before the characters special inside the quotes, and % doubled. The prefix holds no
# backslash (check_install_prefix.cmake), so TryExec needs no escapes.
set(exec "${program}")
foreach(special "\"" "`" "$")
  string(REPLACE "${special}" "\\${special}" exec "${exec}")
endforeach()
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "%" "%%" exec "${exec}")
set(LV_DESKTOP_EXEC "\"${exec}\"")
set(LV_DESKTOP_TRY_EXEC "${program}")

get_filename_component(name "${LV_DESKTOP_TEMPLATE}" NAME)
string(REGEX REPLACE "\\.in$" "" name "${name}")
# One staging folder per destination, so that two installs from one build folder do not share it.
string(MD5 key "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
configure_file("${LV_DESKTOP_TEMPLATE}" "${LV_DESKTOP_STAGE}/desktop-${key}/${name}" @ONLY)
file(INSTALL "${LV_DESKTOP_STAGE}/desktop-${key}/${name}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${LV_DESKTOP_DESTINATION}")
endblock()
