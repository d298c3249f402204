# The development host's layers include downward only:
#
#   cmake -DROOT=<source folder> -P cmake/CheckLayers.cmake
#
# Each folder of devhost/ is a layer. A file may include the files of its own
# layer and of the layers below it listed here, the same layers its CMake
# target links; and no file of the host includes the plug-in's own code,
# which the host knows only through its entry point and interfaces. Each
# include that breaks the rule is one line; any makes the check fail.

set(below_support "")
set(below_vtl "")
set(below_context support)
set(below_player context support)
set(below_loader support)
set(below_session loader player context support)
set(below_playback player context support)
set(below_validate session loader player context support)
set(below_app validate playback session loader player context vtl support)
set(below_tools "")

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source folder> -P CheckLayers.cmake")
endif()
file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/devhost/*.h" "${ROOT}/devhost/*.cpp")
set(faults "")
foreach(source IN LISTS sources)
  if(NOT source MATCHES "^devhost/([^/]+)/")
    list(APPEND faults "${source} stands in no layer: put it in the folder of its layer")
    continue()
  endif()
  set(layer "${CMAKE_MATCH_1}")
  if(NOT DEFINED below_${layer})
    list(APPEND faults "${source}: devhost/${layer}/ is no layer of cmake/CheckLayers.cmake")
    continue()
  endif()
  file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    if(line MATCHES "\"(devhost/([^/\"]+)/[^\"]*)\"")
      set(included "${CMAKE_MATCH_1}")
      set(to "${CMAKE_MATCH_2}")
      if(NOT to STREQUAL layer AND NOT to IN_LIST below_${layer})
        list(APPEND faults "${source} includes ${included}: ${layer}/ may use only ${layer}/ ${below_${layer}}")
      endif()
    elseif(line MATCHES "\"((window|media)/[^\"]*|plugin/FileInfoPlugin\\.h|plugin/InterfaceIds\\.h)\"")
      list(APPEND faults "${source} includes ${CMAKE_MATCH_1}: the host knows the plug-in only through its entry point")
    endif()
  endforeach()
endforeach()

list(LENGTH sources count)
if(faults)
  list(JOIN faults "\n" lines)
  message(FATAL_ERROR "${lines}")
endif()
message(STATUS "${count} files of devhost/ include downward only")
