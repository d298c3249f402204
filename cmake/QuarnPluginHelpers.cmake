# What the Quarn package gives a plug-in's own CMake project, besides the
# targets Quarn::Framework and Quarn::VtlLibrary:
#
#   Quarn::devhost            the development host, as an imported program
#
#   quarn_add_plugin(<name> SOURCES <file>...)
#       A plug-in module built the way a player loads one: lib<name>.so,
#       hidden visibility, nothing undefined, linked with the framework, the
#       support library and the toolkit the package was built with, and
#       exporting _getPlugin alone (plugin/EntryPoint.h declares it).
#
#   quarn_add_plugin_test(<name> PLUGIN <target>
#                         [SCENARIOS <file or folder>...] [NO_SUITE] [STRICT]
#                         [OPTIONS <devhost option>...])
#       A CTest test that checks the plug-in with `devhost --validate`: its
#       scenarios, the host's built-in contract suite (unless NO_SUITE), and
#       with STRICT the host's strict checks. The JUnit report is written to
#       <build folder>/<name>.xml.

function(quarn_add_plugin name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "quarn_add_plugin(${name}) needs SOURCES")
  endif()
  add_library(${name} MODULE ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Quarn::Framework Quarn::VtlLibrary
                        Qt${Quarn_QT_MAJOR}::Widgets)
  set_target_properties(${name} PROPERTIES
    PREFIX "lib"
    AUTOMOC ON
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  # Everything it needs is linked in or named: a missing symbol is a build
  # error, not a plug-in the player cannot load.
  target_link_options(${name} PRIVATE "LINKER:--no-undefined")
endfunction()

function(quarn_add_plugin_test name)
  cmake_parse_arguments(ARG "NO_SUITE;STRICT" "PLUGIN" "SCENARIOS;OPTIONS" ${ARGN})
  if(NOT ARG_PLUGIN)
    message(FATAL_ERROR "quarn_add_plugin_test(${name}) needs PLUGIN <target>")
  endif()
  set(checks)
  if(NOT ARG_NO_SUITE)
    list(APPEND checks --suite)
  endif()
  if(ARG_STRICT)
    list(APPEND checks --strict)
  endif()
  if(NOT ARG_SCENARIOS AND ARG_NO_SUITE)
    message(FATAL_ERROR "quarn_add_plugin_test(${name}) has nothing to run: give SCENARIOS")
  endif()
  add_test(NAME ${name}
    COMMAND Quarn::devhost --library $<TARGET_FILE:${ARG_PLUGIN}> --validate ${checks}
            ${ARG_SCENARIOS} --junit ${CMAKE_CURRENT_BINARY_DIR}/${name}.xml ${ARG_OPTIONS})
  # No display is needed: the host renders offscreen.
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
