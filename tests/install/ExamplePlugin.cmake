# Installs the build into a staging folder, builds the example plug-in as a
# project of its own against that folder alone, and runs it with the staged
# host: its rows, and its contract checked by its own scenarios.
#   cmake -DBUILD_DIR=<build folder> -DEXAMPLE_DIR=<example sources>
#         -DWORK_DIR=<scratch folder> -DGENERATOR=<generator> -P ExamplePlugin.cmake
include(${CMAKE_CURRENT_LIST_DIR}/Steps.cmake)
require_variables(BUILD_DIR EXAMPLE_DIR WORK_DIR GENERATOR CHECK_EXPORTS)

file(REMOVE_RECURSE ${WORK_DIR})
set(stage ${WORK_DIR}/stage)
step("the install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${stage})
# Only the staged package is searched for: no package registry, no system
# prefix holds another.
step("configuring the example"
  ${CMAKE_COMMAND} -S ${EXAMPLE_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_PREFIX_PATH=${stage}
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
step("building the example" ${CMAKE_COMMAND} --build ${WORK_DIR}/build)

# The program in a folder right under the prefix; deeper down, a file of
# that name is its bash completion.
file(GLOB hosts ${stage}/*/devhost)
set(plugin ${WORK_DIR}/build/libPlaybackLogPlugin.so)
if(NOT EXISTS ${plugin})
  message(FATAL_ERROR "the example's build made no ${plugin}")
endif()
# Built with the package's helper, it exports its entry point alone; its own
# test (quarn_add_plugin_test, strict) validates it and finds it unloadable.
step("the example's exports" ${CMAKE_COMMAND} -DLIBRARY=${plugin} -DEXPECTED=_getPlugin
  -P ${CHECK_EXPORTS})
step("the example's own test" ${CMAKE_CTEST_COMMAND} --test-dir ${WORK_DIR}/build
  --output-on-failure)
if(NOT step_out MATCHES "100% tests passed")
  message(FATAL_ERROR "the example's own test:\n${step_out}")
endif()

step("validating the example" ${hosts} --library ${plugin} --validate ${EXAMPLE_DIR}/scenarios)
if(NOT step_out MATCHES "PASS playback-log\n" OR NOT step_out MATCHES "1 passed, 0 failed")
  message(FATAL_ERROR "the example's scenario did not pass:\n${step_out}")
endif()

# The host's own contract cases and a seeded fuzzing run, with no scenario
# of the example's.
foreach(checks "--suite" "--fuzz;2000;--seed;1")
  step("checking the example with ${checks}" ${hosts} --library ${plugin} --validate ${checks}
    --only-failed)
  if(NOT step_out MATCHES " passed, 0 failed\n$")
    message(FATAL_ERROR "the example failed the host's ${checks}:\n${step_out}")
  endif()
endforeach()

# Its rows: one per message received, with the renderer names at each.
step("printing the example's rows" ${hosts} --library ${plugin} --print
  ${EXAMPLE_DIR}/scenarios/playback-log.json)
set(expected "1. Playback.Playing.New: Screen / Speakers
2. Playback.Stopped: Other screen / Speakers
3. Playback.Closed: Other screen / Speakers
")
if(NOT step_out MATCHES "^1\\. Playback\\.Playing\\.New: Screen / Speakers\n2\\. Playback\\.Stopped: Other screen / Speakers\n3\\. Playback\\.Closed: Other screen / Speakers\n")
  message(FATAL_ERROR "the example printed:\n${step_out}expected to begin with:\n${expected}")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
