# Runs cmake/check_includes.cmake on a folder of one file per case and sees that it passes
# or fails the build as the case says. Run as
#   cmake -DCHECK=.../check_includes.cmake -DWORK=DIR -P check-cases.cmake
#
# Each case: name | the include line | the folders and headers allowed | standard headers
# only | whether the check must pass.
set(cases
  "own header|#include \"fenced/own.h\"|fenced/|OFF|PASS"
  "allowed folder|#include \"below/file_io.h\"|fenced/,below/|OFF|PASS"
  "allowed single header|#include \"plugin/host_api.h\"|fenced/,plugin/host_api.h|OFF|PASS"
  "other header of a folder allowed one header|#include \"plugin/settings_file.h\"|fenced/,plugin/host_api.h|OFF|FAIL"
  "folder not allowed|#include \"above/options.h\"|fenced/,below/|OFF|FAIL"
  "folder whose name begins like an allowed one|#include \"below_more/x.h\"|fenced/,below/|OFF|FAIL"
  "allowed folder's name inside another path|#include \"above/below/x.h\"|fenced/,below/|OFF|FAIL"
  "relative path out of the folder|#include \"../above/options.h\"|fenced/,below/|OFF|FAIL"
  "project folder in angle brackets|#include <above/options.h>|fenced/|OFF|FAIL"
  "system header|#include <sys/stat.h>|fenced/|OFF|PASS"
  "system header where only standard ones are|#include <sys/stat.h>|fenced/|ON|FAIL"
  "standard header where only standard ones are|#include <string>|fenced/|ON|PASS"
  "header named by a macro|#include HEADER|fenced/|OFF|FAIL")

set(failures "")
set(number 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 line)
  list(GET fields 2 allowed)
  list(GET fields 3 standardOnly)
  list(GET fields 4 expected)
  math(EXPR number "${number} + 1")
  set(root ${WORK}/case-${number})
  file(REMOVE_RECURSE ${root})
  # Folders of the project beside the fenced one, as angle-bracket includes could name them.
  file(MAKE_DIRECTORY ${root}/above ${root}/below)
  file(WRITE ${root}/fenced/file.cpp "${line}\n")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DDIR=${root}/fenced -DROOT=${root} -DALLOWED=${allowed}
            -DSTANDARD_ONLY=${standardOnly} -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
  if(result EQUAL 0)
    set(outcome PASS)
  else()
    set(outcome FAIL)
    if(NOT error MATCHES "file\\.cpp: ")
      list(APPEND failures "${name}: failed without naming the file: ${error}")
      continue()
    endif()
  endif()
  if(NOT outcome STREQUAL expected)
    list(APPEND failures "${name}: the check gave ${outcome}, expected ${expected}")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n  " listed)
  message(FATAL_ERROR "include fence cases:\n  ${listed}")
endif()
