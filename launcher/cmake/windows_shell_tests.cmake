# The Windows shell under wine (ctest label windows-shell): no WebView2 runtime runs there, so a
# stand-in WebView2Loader.dll of ours (tests/support/webview2_standin/) implements the SDK's
# interfaces, records every call and acts as the page; the test program drives the launcher with
# it beside the executable, and with Microsoft's loader for the missing-runtime case. Needs the
# WebView2 SDK that scripts/windows-deps restores.
if(NOT WIN32)
  return()
endif()
find_path(kess_standin_webview2_include WebView2.h PATH_SUFFIXES include)
find_file(kess_microsoft_webview2_loader WebView2Loader.dll PATH_SUFFIXES bin)
if(NOT kess_standin_webview2_include OR NOT kess_microsoft_webview2_loader)
  message(STATUS "No WebView2 SDK: the windows-shell tests are not built")
  return()
endif()

set(kess_standin_dir ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/webview2_standin)
file(GLOB kess_standin_sources CONFIGURE_DEPENDS ${kess_standin_dir}/*.cpp)
add_library(webview2_standin SHARED ${kess_standin_sources})
target_include_directories(webview2_standin PRIVATE ${kess_standin_dir}/include)
target_include_directories(webview2_standin SYSTEM PRIVATE ${kess_standin_webview2_include})
target_compile_definitions(webview2_standin PRIVATE UNICODE _UNICODE)
target_link_libraries(webview2_standin PRIVATE nlohmann_json::nlohmann_json ole32 user32)
set_target_properties(webview2_standin PROPERTIES
    OUTPUT_NAME "WebView2Loader" PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/test_programs/webview2_standin")

file(GLOB kess_windows_shell_test_sources CONFIGURE_DEPENDS tests/shell/windows/*.cpp)
# The tests of the executable itself need it and its page files; without them (while the
# backend is not built) the stand-in's own tests still run.
set(kess_launcher_exe_target veltrane-launcher)
if(NOT TARGET ${kess_launcher_exe_target})
  list(FILTER kess_windows_shell_test_sources EXCLUDE REGEX "launcher_(exe_test|run)\\.cpp$")
endif()
add_executable(windows_shell_tests ${kess_windows_shell_test_sources})
target_include_directories(windows_shell_tests PRIVATE tests tests/shell/windows ${kess_standin_dir}/include)
target_include_directories(windows_shell_tests SYSTEM PRIVATE ${kess_standin_webview2_include})
target_compile_definitions(windows_shell_tests PRIVATE UNICODE _UNICODE
    STANDIN_LOADER_PATH="${kess_program_drive}$<TARGET_FILE:webview2_standin>"
    MICROSOFT_LOADER_PATH="${kess_program_drive}${kess_microsoft_webview2_loader}")
target_link_libraries(windows_shell_tests PRIVATE nlohmann_json::nlohmann_json GTest::gtest
    GTest::gtest_main ole32 user32 shell32 shlwapi advapi32 uuid)
add_dependencies(windows_shell_tests webview2_standin)
if(TARGET ${kess_launcher_exe_target})
  target_link_libraries(windows_shell_tests PRIVATE launcher_shell_core launcher_page)
  target_compile_definitions(windows_shell_tests PRIVATE
      LAUNCHER_EXE_PATH="${kess_program_drive}$<TARGET_FILE:${kess_launcher_exe_target}>")
  add_dependencies(windows_shell_tests ${kess_launcher_exe_target})
endif()
# One at a time: under wine the launcher's known folders (its settings, web data and token) are
# the prefix's, whatever the environment says, and one test sets the DPI that processes start with.
gtest_discover_tests(windows_shell_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES ${kess_test_filter}
                     PROPERTIES TIMEOUT 300 LABELS windows-shell RESOURCE_LOCK windows_shell
                                ENVIRONMENT "${KESS_TEST_ENVIRONMENT}")
