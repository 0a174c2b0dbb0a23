# Run by cpack as it fills the Debian package: the package's changelog,
# Debian's record of its versions, signed by the package's maintainer (given
# when the package is made) and compressed as the manual pages are.
set(VERSION ${CPACK_PACKAGE_VERSION})
set(MAINTAINER ${CPACK_DEBIAN_PACKAGE_MAINTAINER})
if(NOT MAINTAINER)
  set(MAINTAINER ${CPACK_PACKAGE_CONTACT})
endif()
set(doc $ENV{DESTDIR}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/wello)
file(MAKE_DIRECTORY ${doc})
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${doc}/changelog @ONLY)
# -n: no name or time inside, so that the same changelog compresses the same.
execute_process(COMMAND gzip -9nf ${doc}/changelog COMMAND_ERROR_IS_FATAL ANY)
