# GoogleTest for the Windows build, compiled from Debian's sources with the tests' own C++ standard,
# and the tests left out on Windows: tests/windows_left_out.txt lists them, each with its reason,
# as test names or patterns (Suite.Name, Suite.*) or as source files under tests/ that are not
# compiled for Windows at all.
set(KESS_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources (Debian's googletest)")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${KESS_GOOGLETEST_SOURCE} googletest EXCLUDE_FROM_ALL SYSTEM)

set(kess_left_out_file ${CMAKE_CURRENT_SOURCE_DIR}/tests/windows_left_out.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${kess_left_out_file})
file(STRINGS ${kess_left_out_file} kess_left_out_lines)
set(kess_left_out "")
set(kess_left_out_sources "")
foreach(line IN LISTS kess_left_out_lines)
  string(REGEX REPLACE "#.*$" "" name "${line}")
  string(STRIP "${name}" name)
  if(name MATCHES "^tests/")
    # A renamed file would otherwise slip back into the Windows build unnoticed.
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name})
      message(FATAL_ERROR "windows_left_out.txt names ${name}, which does not exist")
    endif()
    list(APPEND kess_left_out_sources ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  elseif(name)
    list(APPEND kess_left_out ${name})
  endif()
endforeach()
# Handed to gtest_discover_tests as its TEST_FILTER.
set(kess_test_filter "")
if(kess_left_out)
  list(JOIN kess_left_out ":" kess_left_out_filter)
  set(kess_test_filter TEST_FILTER "-${kess_left_out_filter}")
endif()
