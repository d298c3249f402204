# What the install tests share, included by each: the check of their
# variables and the step that runs one command of a new author's build.

# require_variables(<name>...): fails the test unless each is given.
function(require_variables)
  foreach(variable IN LISTS ARGN)
    if(NOT ${variable})
      message(FATAL_ERROR "${variable} is not given")
    endif()
  endforeach()
endfunction()

# step(<what> command...): runs the command, fails the test with its output
# when it fails; its stdout is left in step_out.
function(step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}${err}")
  endif()
  set(step_out "${out}" PARENT_SCOPE)
endfunction()
