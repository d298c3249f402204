# The framework client library and the stand-in support library, installed
# as the CMake package Quarn: find_package(Quarn CONFIG REQUIRED) gives
# Quarn::Framework and Quarn::VtlLibrary, and #include "framework/String.h"
# works through either.
include(CMakePackageConfigHelpers)

# The support library itself runs with the host (Runtime); its link name
# libVtlLibrary.so, which only a build links against, goes with the headers
# (Development), as Debian splits a shared library.
install(TARGETS quarn VtlLibrary
  EXPORT QuarnTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT Development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT Runtime
    NAMELINK_COMPONENT Development
  INCLUDES DESTINATION ${QUARN_INSTALL_INCLUDEDIR})

# The headers a plug-in includes: the framework, the host's interfaces and
# the plug-in base. Sources and the plug-in's own headers stay behind.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/framework ${PROJECT_SOURCE_DIR}/host
  DESTINATION ${QUARN_INSTALL_INCLUDEDIR}
  COMPONENT Development
  FILES_MATCHING PATTERN "*.h")
install(FILES ${PROJECT_SOURCE_DIR}/plugin/Plugin.h ${PROJECT_SOURCE_DIR}/plugin/EntryPoint.h
  DESTINATION ${QUARN_INSTALL_INCLUDEDIR}/plugin
  COMPONENT Development)

install(EXPORT QuarnTargets
  NAMESPACE Quarn::
  DESTINATION ${QUARN_INSTALL_CMAKEDIR}
  COMPONENT Development)

configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/QuarnConfig.cmake.in
  ${PROJECT_BINARY_DIR}/QuarnConfig.cmake
  INSTALL_DESTINATION ${QUARN_INSTALL_CMAKEDIR})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/QuarnConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMinorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/QuarnConfig.cmake
  ${PROJECT_BINARY_DIR}/QuarnConfigVersion.cmake
  ${CMAKE_CURRENT_LIST_DIR}/QuarnPluginHelpers.cmake
  ${CMAKE_CURRENT_LIST_DIR}/QuarnPlugin.map
  DESTINATION ${QUARN_INSTALL_CMAKEDIR}
  COMPONENT Development)

# The folder a new plug-in starts from: copy it, build it, test it.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/sdk/template/
  DESTINATION ${CMAKE_INSTALL_DATADIR}/quarn/template
  COMPONENT Development)
