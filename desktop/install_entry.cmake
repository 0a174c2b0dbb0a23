# Run by `cmake --install` (and by cpack as it fills the package): writes
# the desktop entry into the prefix installed into, with the launcher's path
# there. Desktop launchers take a path in Exec as its first word, so it is
# quoted only where the entry's rules demand it (a blank, a quote, a shell
# character): ", `, $ and \ then get a backslash, and every backslash is
# doubled as the entry's strings have them.
set(launcher ${CMAKE_INSTALL_PREFIX}/${WELLO_LAUNCHER_DIR}/wello-open)
if(launcher MATCHES "[] \t\n\"'\\\\><~|&;$*?#()`[]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" escaped "${launcher}")
  string(REPLACE "\\" "\\\\" escaped "${escaped}")
  set(launcher "\"${escaped}\"")
endif()
set(entry $ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${WELLO_APPLICATIONS_DIR}/wello.desktop)
message(STATUS "Installing: ${entry}")
file(READ ${WELLO_ENTRY_TEMPLATE} text)
string(REPLACE "@LAUNCHER@" "${launcher}" text "${text}")
file(WRITE ${entry} "${text}")
