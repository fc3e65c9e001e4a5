# Fails when a file in DIGEST_DIR includes anything but a header of digest/
# (#include "digest/name.h") or a standard C++ header (#include <name>), but for zlib's
# header in digest/gzip_inflate.cpp. Run as
# cmake -DDIGEST_DIR=... -P check_digest_includes.cmake
file(GLOB_RECURSE files ${DIGEST_DIR}/*.h ${DIGEST_DIR}/*.hpp ${DIGEST_DIR}/*.inc
     ${DIGEST_DIR}/*.cpp ${DIGEST_DIR}/*.cc)
set(faults "")
foreach(file IN LISTS files)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(NOT line MATCHES "^#[ \t]*include[ \t]*(\"digest/[a-z0-9_]+\\.h\"|<[a-z_]+>)$")
      # One header from outside: zlib's, which only the gzip reader includes (it inflates
      # fml's compressed digests; zlib is linked into the module).
      get_filename_component(name ${file} NAME)
      if(NOT (name STREQUAL "gzip_inflate.cpp" AND line MATCHES "^#[ \t]*include[ \t]*<zlib\\.h>$"))
        list(APPEND faults "${file}: ${line}")
      endif()
    endif()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n  " listed)
  message(FATAL_ERROR "digest/ may include only digest/ headers and standard headers:\n  ${listed}")
endif()
