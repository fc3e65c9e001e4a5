# A folder's include fence. The library's include directory holds only a link to the
# folder, under the path its headers are included by (NAME, as "stand_in_host/stores"), so
# that what links the library reaches that folder and nothing else of the tree through it;
# and a check that runs with every build fails it when a file of the folder includes a
# header of the project other than its own and those that ALLOWS names (folders as
# "digest/", single headers as "plugin/host_api.h"). STANDARD_HEADERS_ONLY admits the
# standard C++ headers alone, no other system header but those SYSTEM_HEADERS names.
#
#   tessarune_include_fence(TARGET NAME stand_in_host/stores ALLOWS stand_in_host/platform/)
function(tessarune_include_fence target)
  cmake_parse_arguments(PARSE_ARGV 1 fence "STANDARD_HEADERS_ONLY" "NAME" "ALLOWS;SYSTEM_HEADERS")
  set(include ${CMAKE_CURRENT_BINARY_DIR}/include)
  get_filename_component(parent ${include}/${fence_NAME} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${include}/${fence_NAME} SYMBOLIC)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${include})
  else()
    target_include_directories(${target} PUBLIC ${include})
  endif()

  set(allowed ${fence_NAME}/ ${fence_ALLOWS})
  list(JOIN allowed "," allowed)
  list(JOIN fence_SYSTEM_HEADERS "," system_headers)
  string(REPLACE "/" "_" check ${fence_NAME})
  add_custom_target(${check}_include_check
    COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_CURRENT_SOURCE_DIR} -DROOT=${PROJECT_SOURCE_DIR}
            -DALLOWED=${allowed} -DSTANDARD_ONLY=${fence_STANDARD_HEADERS_ONLY}
            -DSYSTEM_HEADERS=${system_headers}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    COMMENT "Checking what ${fence_NAME}/ includes"
    VERBATIM)
  add_dependencies(${target} ${check}_include_check)
endfunction()
