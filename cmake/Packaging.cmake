# The Debian package: `cpack -G DEB` in the build folder. It holds what
# `cmake --install` puts under /usr; its dependencies are read from the
# binaries by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME fileinfo-devhost)
set(CPACK_PACKAGE_VENDOR "Video Information developers")
set(CPACK_PACKAGE_CONTACT "Video Information developers <fileinfo-devel@lists.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Video Information plug-in with its development host and framework")
set(CPACK_PACKAGE_DESCRIPTION
  "The Video Information plug-in of a desktop media player, the development\n\
host devhost that runs it (and other plug-ins) without the player, and the\n\
framework client library with its headers and CMake package, for building\n\
further plug-ins.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The support library is a shared library on the library path: the package
# says which package provides it (shlibs) and has the linker cache brought up
# to date by a trigger rather than by maintainer scripts.
set(packaging_dir ${CMAKE_CURRENT_LIST_DIR}/../packaging/debian)
configure_file(${packaging_dir}/shlibs.in ${PROJECT_BINARY_DIR}/debian/shlibs @ONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${PROJECT_BINARY_DIR}/debian/shlibs ${packaging_dir}/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# What every Debian package documents: its copyright and its changelog.
set(package_docdir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
# gzip -n leaves the time out of the header, so the file does not change
# from one build to the next.
find_program(GZIP_PROGRAM gzip REQUIRED)
execute_process(COMMAND ${GZIP_PROGRAM} -9 -n -c ${packaging_dir}/changelog
  OUTPUT_FILE ${PROJECT_BINARY_DIR}/debian/changelog.gz
  COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${packaging_dir}/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
  DESTINATION ${package_docdir})

include(CPack)
