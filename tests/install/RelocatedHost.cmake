# Installs the build into a folder, moves the folder, and runs the moved
# host: it finds its plug-in and translations relative to itself, names that
# plug-in in its help, and says in one line when the plug-in is gone.
#   cmake -DBUILD_DIR=<build folder> -DWORK_DIR=<scratch folder> -P RelocatedHost.cmake
foreach(variable BUILD_DIR WORK_DIR)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not given")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/staged
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the install failed (${status}):\n${output}")
endif()
file(RENAME ${WORK_DIR}/staged ${WORK_DIR}/moved)
set(moved ${WORK_DIR}/moved)
# The program in a folder right under the prefix; deeper down, a file of
# that name is its bash completion.
file(GLOB hosts ${moved}/*/devhost)
list(LENGTH hosts count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one installed devhost, found: ${hosts}")
endif()
file(GLOB_RECURSE plugins ${moved}/*/libFileInfoPlugin.so)
list(LENGTH plugins count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one installed plug-in library, found: ${plugins}")
endif()

# run(<variable prefix> args...): the moved host's status, stdout and stderr.
function(run prefix)
  execute_process(COMMAND ${hosts} ${ARGN}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${prefix}_status "${status}" PARENT_SCOPE)
  set(${prefix}_out "${out}" PARENT_SCOPE)
  set(${prefix}_err "${err}" PARENT_SCOPE)
endfunction()

run(help --help)
# The help wraps its lines, long names too: read it without whitespace (the
# installed path has none).
string(REGEX REPLACE "[ \n]+" "" help_text "${help_out}")
string(FIND "${help_text}" "Default:${plugins}" at)
if(NOT help_status EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "the help does not name ${plugins} (${help_status}):\n${help_out}${help_err}")
endif()

run(rows --print)
string(REGEX MATCHALL "[^\n]+: [^\n]*\n" rows "${rows_out}")
list(LENGTH rows count)
if(NOT rows_status EQUAL 0 OR NOT count EQUAL 6 OR NOT rows_err STREQUAL "")
  message(FATAL_ERROR
    "the moved host did not print six rows (${rows_status}):\n${rows_out}${rows_err}")
endif()

run(german --print --lang de)
string(FIND "${german_out}" "Videoformat:" at)
if(NOT german_status EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR
    "the moved host did not find its translations (${german_status}):\n${german_out}${german_err}")
endif()

# Without its plug-in the host says so in one line, and fails.
file(REMOVE ${plugins})
run(missing --print)
string(REGEX MATCHALL "\n" lines "${missing_err}")
list(LENGTH lines count)
if(NOT missing_status EQUAL 1 OR NOT count EQUAL 1 OR NOT missing_out STREQUAL "")
  message(FATAL_ERROR
    "the host without its plug-in did not fail in one line (${missing_status}):\n${missing_out}${missing_err}")
endif()

file(REMOVE_RECURSE ${WORK_DIR})
