# Tests of the shell: headless suites for the context and the serving rules, and window suites
# that run a real WebKitGTK window in a virtual X display with a session bus and a test keyring.

# The launcher with the tests' page, and one whose page cannot make a context.
add_executable(veltrane-launcher-fixture src/main/main.cpp tests/shell/fixture_launcher_assets.cpp)
target_include_directories(veltrane-launcher-fixture PRIVATE tests/shell)
target_link_libraries(veltrane-launcher-fixture PRIVATE fixture_page launcher_shell)
add_executable(veltrane-launcher-broken src/main/main.cpp tests/shell/broken_launcher_assets.cpp)
target_link_libraries(veltrane-launcher-broken PRIVATE launcher_shell)

file(GLOB shell_unit_sources CONFIGURE_DEPENDS tests/shell/unit/*_test.cpp)
add_executable(shell_unit_tests ${shell_unit_sources})
target_include_directories(shell_unit_tests PRIVATE tests tests/shell)
target_link_libraries(shell_unit_tests PRIVATE fixture_page launcher_shell GTest::gtest GTest::gtest_main)
gtest_discover_tests(shell_unit_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                     PROPERTIES TIMEOUT 120 ENVIRONMENT "${KESS_TEST_ENVIRONMENT}")

file(GLOB shell_window_sources CONFIGURE_DEPENDS tests/shell/window/*.cpp)
add_executable(shell_window_tests ${shell_window_sources} tests/support/fixture_server.cpp)
target_include_directories(shell_window_tests PRIVATE tests tests/shell)
target_link_libraries(shell_window_tests PRIVATE fixture_page launcher_shell PkgConfig::HTTPLIB
    GTest::gtest)
target_compile_definitions(shell_window_tests PRIVATE
    LAUNCHER="$<TARGET_FILE:veltrane-launcher>"
    FIXTURE_LAUNCHER="$<TARGET_FILE:veltrane-launcher-fixture>"
    BROKEN_LAUNCHER="$<TARGET_FILE:veltrane-launcher-broken>")
add_dependencies(shell_window_tests veltrane-launcher veltrane-launcher-fixture
    veltrane-launcher-broken)

# One ctest entry per suite; every entry gets its own display (a free one, chosen by the X server),
# bus and keyring. The suites run one at a time: several of them wait for the page with time
# limits (rendering, media) that six web views starting at once on a loaded machine overrun.
set(with_display ${CMAKE_CURRENT_SOURCE_DIR}/tests/shell/run_with_display.sh)
foreach(suite ShellWindow ShellPage ShellBridge ShellServices ShellProcess ShellAutomation)
  add_test(NAME ${suite}
           COMMAND ${with_display} $<TARGET_FILE:shell_window_tests> --gtest_filter=${suite}.*)
  set_tests_properties(${suite} PROPERTIES TIMEOUT 300 RESOURCE_LOCK window_suites)
endforeach()
