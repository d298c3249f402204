# The manual page and the bash completion are written by hand: this checks
# them against the options the host itself takes (its --help-all), both
# ways, so that an option added, renamed or dropped is not forgotten there.
#   cmake -DHOST=<devhost> -DMANUAL=<devhost.1.in> -DCOMPLETION=<completion>
#         -P ManualAndCompletion.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable HOST MANUAL COMPLETION)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not given")
  endif()
endforeach()

execute_process(COMMAND ${HOST} --help-all
  RESULT_VARIABLE status OUTPUT_VARIABLE help ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "devhost --help-all failed (${status}):\n${help}${err}")
endif()

# The help's options: the first column of its option lines,
# "  -h, --help  ..." or "  --library <file.so>  ...".
set(options)
set(valued)
string(REPLACE "\n" ";" help_lines "${help}")
foreach(line IN LISTS help_lines)
  if(line MATCHES "^  (-[a-zA-Z], )?(--[a-z][a-z-]*)( <[^>]+>)?  ")
    set(short "${CMAKE_MATCH_1}")
    set(long "${CMAKE_MATCH_2}")
    set(value "${CMAKE_MATCH_3}")
    if(short)
      string(REGEX REPLACE ", $" "" short "${short}")
      list(APPEND options ${short})
    endif()
    list(APPEND options ${long})
    if(value)
      list(APPEND valued ${long})
    endif()
  endif()
endforeach()
list(LENGTH options count)
if(count LESS 10 OR NOT "--library" IN_LIST valued OR NOT "-h" IN_LIST options)
  message(FATAL_ERROR "could not read the options from the help:\n${help}")
endif()

# option_words(<variable> <text>): the options named in text (each "-x" or
# "--name" that stands after a blank, a quote, a parenthesis or at the start).
function(option_words variable text)
  string(REGEX MATCHALL "(^|[ \t\n\"'(|])--?[a-z][a-z-]*" found "${text}")
  list(TRANSFORM found REPLACE "^[ \t\n\"'(|]" "")
  list(REMOVE_DUPLICATES found)
  set(${variable} ${found} PARENT_SCOPE)
endfunction()

set(problems)

# The manual: each option heads an entry (the line after a .TP), and no
# option it names anywhere is one the host does not have.
file(READ ${MANUAL} manual)
string(REPLACE "\\-" "-" manual "${manual}")
string(REGEX MATCHALL "\n\\.TP\n[^\n]*" entries "${manual}")
option_words(documented "${entries}")
foreach(option IN LISTS options)
  if(NOT option IN_LIST documented)
    list(APPEND problems "the manual has no entry for ${option}")
  endif()
endforeach()
# Comment lines and file names (fileinfo-dev) are no options.
string(REGEX REPLACE "\n\\.\\\\\"[^\n]*" "" manual_text "${manual}")
option_words(named "${manual_text}")
foreach(option IN LISTS named)
  if(NOT option IN_LIST options)
    list(APPEND problems "the manual names ${option}, which the host does not take")
  endif()
endforeach()

# The completion: its word list offers each option, and the options whose
# value it completes (or leaves free) are those that take one.
file(READ ${COMPLETION} completion)
if(NOT completion MATCHES "compgen -W '([^']*)'")
  message(FATAL_ERROR "the completion has no word list of options")
endif()
option_words(offered "${CMAKE_MATCH_1}")
if(NOT completion MATCHES "case \\$prev in(.*)esac")
  message(FATAL_ERROR "the completion has no case for the options' values")
endif()
string(REGEX MATCHALL "\n *(--[a-z][a-z-]*( \\| --[a-z][a-z-]*)*)\\)" labels "${CMAKE_MATCH_1}")
option_words(with_value "${labels}")
foreach(option IN LISTS options)
  if(NOT option IN_LIST offered)
    list(APPEND problems "the completion does not offer ${option}")
  endif()
endforeach()
foreach(option IN LISTS offered)
  if(NOT option IN_LIST options)
    list(APPEND problems "the completion offers ${option}, which the host does not take")
  endif()
endforeach()
foreach(option IN LISTS valued)
  if(NOT option IN_LIST with_value)
    list(APPEND problems "the completion has no case for the value of ${option}")
  endif()
endforeach()
foreach(option IN LISTS with_value)
  if(NOT option IN_LIST valued)
    list(APPEND problems "the completion completes a value for ${option}, which takes none")
  endif()
endforeach()

if(problems)
  list(JOIN problems "\n" problems)
  message(FATAL_ERROR "${problems}")
endif()
