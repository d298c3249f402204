# Installs the build into a staging folder, copies the installed template
# folder elsewhere, and builds and tests it as a new plug-in's author would:
# `cmake -S . -B build && cmake --build build && ctest --test-dir build`,
# with nothing but the staged package found. The plug-in it makes exports
# _getPlugin alone, and the host's strict check (in its ctest) finds it
# unloadable.
#   cmake -DBUILD_DIR=<build folder> -DWORK_DIR=<scratch folder> -DGENERATOR=<generator>
#         -DCHECK_EXPORTS=<CheckExports.cmake> -P TemplatePlugin.cmake
include(${CMAKE_CURRENT_LIST_DIR}/Steps.cmake)
require_variables(BUILD_DIR WORK_DIR GENERATOR CHECK_EXPORTS)

file(REMOVE_RECURSE ${WORK_DIR})
set(stage ${WORK_DIR}/stage)
step("the install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${stage})
file(GLOB templates LIST_DIRECTORIES true ${stage}/share/quarn/template)
if(NOT IS_DIRECTORY "${templates}")
  message(FATAL_ERROR "the install has no share/quarn/template")
endif()
file(COPY ${templates}/ DESTINATION ${WORK_DIR}/my-plugin)

step("configuring the template"
  ${CMAKE_COMMAND} -S ${WORK_DIR}/my-plugin -B ${WORK_DIR}/my-plugin/build -G ${GENERATOR}
  -DCMAKE_PREFIX_PATH=${stage}
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
step("building the template" ${CMAKE_COMMAND} --build ${WORK_DIR}/my-plugin/build)
step("testing the template" ${CMAKE_CTEST_COMMAND} --test-dir ${WORK_DIR}/my-plugin/build
  --output-on-failure)
if(NOT step_out MATCHES "100% tests passed")
  message(FATAL_ERROR "the template's tests:\n${step_out}")
endif()
step("the template's exports" ${CMAKE_COMMAND}
  -DLIBRARY=${WORK_DIR}/my-plugin/build/libMyPlugin.so -DEXPECTED=_getPlugin -P ${CHECK_EXPORTS})
file(REMOVE_RECURSE ${WORK_DIR})
