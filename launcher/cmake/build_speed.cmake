# Build time on small machines: the heavy headers that most files include are compiled once per
# target (precompiled headers), and the files of each target are compiled several at a time as
# one unit (unity build). Included last by launcher/CMakeLists.txt (in the fuzz build, after the
# fuzz targets); it changes how the targets compile, never what they hold. Both switches off give
# the file-by-file build, which checks that every file includes what it uses.
option(KESS_PRECOMPILED_HEADERS "Precompile the heavy headers of each target" ON)
option(KESS_UNITY_BUILD "Compile the files of each target in batches" ON)
# Few large batches: each unit parses the heavy headers once, and clang-tidy's checks walk them
# once per unit too. The test programs' batches stay smaller: helpers of neighbouring test files
# (a case table, a call helper, a fixture's fault list) would meet in larger ones. On Windows the
# libraries' batches stay small: the platform files' windows.h macros reach every file of a batch.
if(WIN32)
  set(kess_default_batch_size 8)
else()
  set(kess_default_batch_size 32)
endif()
set(KESS_UNITY_BATCH_SIZE ${kess_default_batch_size} CACHE STRING
    "Files per unit in the libraries' unity build")
set(KESS_TEST_UNITY_BATCH_SIZE 16 CACHE STRING "Files per unit in the test programs' unity build")

set(kess_standard_headers
    <algorithm> <atomic> <chrono> <cstdint> <expected> <filesystem> <fstream> <functional> <map>
    <memory> <mutex> <optional> <span> <string> <string_view> <thread> <utility> <vector>)
set(kess_library_headers <fmt/format.h> <nlohmann/json.hpp>)
set(kess_test_headers <future> <gtest/gtest.h> <httplib.h>)
# On Windows the shell core's tests have no fixture servers, so no httplib.h to precompile.
set(kess_shell_core_test_headers ${kess_test_headers})
if(WIN32)
  list(REMOVE_ITEM kess_shell_core_test_headers <httplib.h>)
endif()
if(WIN32)
  set(kess_window_headers <windows.h> <WebView2.h>)
else()
  set(kess_window_headers <gtk/gtk.h> <webkit2/webkit2.h>)
endif()
set(kess_ccache_sloppiness pch_defines,time_macros,include_file_mtime,include_file_ctime)

# kess_speed_up(<target> <files per batch> <header>...): precompiles the standard headers and the
# ones given, and compiles the target's files in batches of the size given.
function(kess_speed_up target batch_size)
  if(NOT TARGET ${target})
    return()
  endif()
  if(KESS_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE ${kess_standard_headers} ${ARGN})
    # ccache caches a file compiled with a precompiled header only when told to accept one.
    get_target_property(launcher ${target} CXX_COMPILER_LAUNCHER)
    if(launcher MATCHES "ccache$")
      set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
          "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=${kess_ccache_sloppiness};${launcher}")
    endif()
  endif()
  if(KESS_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch_size})
  endif()
endfunction()

kess_speed_up(launcher_core ${KESS_UNITY_BATCH_SIZE} ${kess_library_headers})
kess_speed_up(launcher_shell_core ${KESS_UNITY_BATCH_SIZE} ${kess_library_headers})
kess_speed_up(launcher_shell ${KESS_UNITY_BATCH_SIZE} ${kess_library_headers} ${kess_window_headers})
# The test programs in batches too. On Windows httplib.h brings windows.h, so every test file
# is compiled with it and its macros, as the precompiled header holds it.
# Test files whose helpers in anonymous namespaces carry the same names as a neighbour's (a case
# table, a call helper) are compiled alone; renaming them would only make the tests harder to read.
set(kess_alone_test_sources tests/auth_sign_in_test.cpp tests/dispatcher_test.cpp
    tests/updates_manifest_rules_test.cpp tests/shell/window/process_test.cpp)
if(KESS_UNITY_BUILD)
  list(TRANSFORM kess_alone_test_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set_source_files_properties(${kess_alone_test_sources} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endif()
kess_speed_up(launcher_tests ${KESS_TEST_UNITY_BATCH_SIZE} ${kess_library_headers} ${kess_test_headers})
kess_speed_up(shell_core_tests ${KESS_TEST_UNITY_BATCH_SIZE} ${kess_library_headers} ${kess_shell_core_test_headers})
kess_speed_up(shell_unit_tests ${KESS_TEST_UNITY_BATCH_SIZE} ${kess_library_headers} ${kess_test_headers} ${kess_window_headers})
kess_speed_up(shell_window_tests ${KESS_TEST_UNITY_BATCH_SIZE} ${kess_library_headers} ${kess_test_headers} ${kess_window_headers})
