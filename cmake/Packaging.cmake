# The Debian packages: `cpack -G DEB` in the build folder makes one package
# of each install component, with what `cmake --install` puts under /usr:
#
#   Runtime       fileinfo-devhost  the host, the plug-in and its translations,
#                                   the support library, the JSON schemas, the
#                                   manual page and the shell completion
#   Development   fileinfo-dev      the framework's headers, static library and
#                                   CMake package, the support library's link
#                                   name, the README, docs/ and the example
#
# Every install() rule names one of the two components: a rule without one
# would make a third package, which scripts/package.sh refuses.
set(FILEINFO_DEB_RUNTIME_PACKAGE fileinfo-devhost)
set(FILEINFO_DEB_DEVELOPMENT_PACKAGE fileinfo-dev)

set(CPACK_PACKAGE_NAME fileinfo)
set(CPACK_PACKAGE_VENDOR "Video Information developers")
set(CPACK_PACKAGE_CONTACT "Video Information developers <fileinfo-devel@lists.invalid>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies of the binaries are read from them by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# Each package's first description line is its own summary, so the common
# summary CPack would put in front of both stays unset.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${FILEINFO_DEB_RUNTIME_PACKAGE})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
  "development host for media player plug-ins, with the Video Information plug-in
The Video Information plug-in of a desktop media player and the development
host devhost that runs it, and other plug-ins, without the player: it shows a
plug-in's window on screen, prints it or writes it as a picture, traces every
call between plug-in and host, reloads a plug-in when it is rebuilt, and
checks a plug-in against scenario files, a built-in contract suite and random
cases. The support library the plug-ins link against comes with it.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${FILEINFO_DEB_DEVELOPMENT_PACKAGE})
# Both come from one source, named in their changelog.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SOURCE ${FILEINFO_DEB_RUNTIME_PACKAGE})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "framework for building plug-ins of the Video Information media player
The framework client library every plug-in of the player compiles in, with
its headers and the CMake package Quarn, the support library's headers and
link name, the documentation and an example plug-in to start from. Plug-ins
built with it run in the development host of the fileinfo-devhost package.")

# The development package's CMake files import the support library of the
# runtime package by its file name, so the two must be of one build.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS Runtime)
# What QuarnConfig.cmake finds for a plug-in's build, in the versions this
# build used: Boost's CMake package and thread headers, and the development
# files of the Qt major the libraries were built with. scripts/package.sh
# checks that each find_dependency() of the installed files is listed here.
if(NOT DEFINED Boost_VERSION_MAJOR OR NOT DEFINED Boost_VERSION_MINOR)
  message(FATAL_ERROR "the Boost version found is unknown: the development package cannot name it")
endif()
set(FILEINFO_DEB_BOOST_DEV_PACKAGE libboost${Boost_VERSION_MAJOR}.${Boost_VERSION_MINOR}-dev)
if(FILEINFO_QT_MAJOR EQUAL 6)
  set(FILEINFO_DEB_QT_DEV_PACKAGE qt6-base-dev)
else()
  set(FILEINFO_DEB_QT_DEV_PACKAGE qtbase5-dev)
endif()
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
  "${FILEINFO_DEB_BOOST_DEV_PACKAGE}, ${FILEINFO_DEB_QT_DEV_PACKAGE}")

# The support library is a shared library on the library path: the runtime
# package says which package provides it (shlibs) and has the linker cache
# brought up to date by a trigger rather than by maintainer scripts.
set(packaging_dir ${CMAKE_CURRENT_LIST_DIR}/../packaging/debian)
configure_file(${packaging_dir}/shlibs.in ${PROJECT_BINARY_DIR}/debian/shlibs @ONLY)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
  ${PROJECT_BINARY_DIR}/debian/shlibs ${packaging_dir}/triggers)
# The runtime package's lintian warnings that stay, each with its reason.
install(FILES ${packaging_dir}/${FILEINFO_DEB_RUNTIME_PACKAGE}.lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME ${FILEINFO_DEB_RUNTIME_PACKAGE}
  COMPONENT Runtime)

# What every Debian package documents: its copyright and its changelog, in a
# folder named after the package.
fileinfo_gzip(${packaging_dir}/changelog ${PROJECT_BINARY_DIR}/debian/changelog.gz)
foreach(component Runtime Development)
  string(TOUPPER ${component} upper)
  install(FILES ${packaging_dir}/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${FILEINFO_DEB_${upper}_PACKAGE}
    COMPONENT ${component})
endforeach()

# A plug-in's author reads the README and docs/ beside the headers, and
# starts from the example; Debian keeps examples in the documentation's own
# examples/ folder.
set(development_docdir ${CMAKE_INSTALL_DATADIR}/doc/${FILEINFO_DEB_DEVELOPMENT_PACKAGE})
install(FILES ${PROJECT_SOURCE_DIR}/README.md
  DESTINATION ${development_docdir}
  COMPONENT Development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs
  DESTINATION ${development_docdir}
  COMPONENT Development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
  DESTINATION ${development_docdir}/examples
  COMPONENT Development)

include(CPack)
