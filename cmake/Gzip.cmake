# fileinfo_gzip(<input> <output>): writes <input> compressed as Debian wants
# its changelogs and manual pages: gzip -9, with -n leaving the name and the
# time out of the header, so that the file is the same from one build to the
# next. Made when CMake configures, and again whenever <input> changes.
find_program(GZIP_PROGRAM gzip REQUIRED)

function(fileinfo_gzip input output)
  get_filename_component(output_dir ${output} DIRECTORY)
  file(MAKE_DIRECTORY ${output_dir})
  execute_process(COMMAND ${GZIP_PROGRAM} -9 -n -c ${input}
    OUTPUT_FILE ${output}
    COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
endfunction()
