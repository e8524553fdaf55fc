# Small programs that tests start as real processes.

# Under wine the build's Linux paths are reached through the drive that maps the root folder.
set(kess_program_drive "")
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(KESS_WINE_ROOT_DRIVE "Z:" CACHE STRING "Drive letter under which wine maps /")
  set(kess_program_drive "${KESS_WINE_ROOT_DRIVE}")
endif()

# The stand-in game: its file is named Veltrane.exe, as the launcher expects.
add_executable(standin_game tests/programs/standin_game.cpp)
set_target_properties(standin_game PROPERTIES
    OUTPUT_NAME "Veltrane" SUFFIX ".exe"
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/test_programs/game")
add_dependencies(launcher_tests standin_game)
target_compile_definitions(launcher_tests PRIVATE
    STANDIN_GAME_PATH="${kess_program_drive}$<TARGET_FILE:standin_game>")

# While these tests run, a process named Veltrane.exe exists and the system's running check
# answers true for everyone. They share one lock; a test that needs the real check to answer
# false takes the same lock (RESOURCE_LOCK veltrane_game_process).
set(game_process_tests
    LaunchGame.StartsTheGameWithExactlyItsVariablesAndTheRunningTestSeesIt
    LaunchGame.WithoutAHubAnywhereTheVariableIsNotSet
    LaunchGame.EveryCallStartsAnotherInstance
    UninstallWorld.ARealRunningGameBlocksTheUninstall)
list(JOIN game_process_tests " " game_process_test_list)
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/game_process_lock.cmake"
    "set_tests_properties(${game_process_test_list} PROPERTIES RESOURCE_LOCK veltrane_game_process)\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES
    "${CMAKE_CURRENT_BINARY_DIR}/game_process_lock.cmake")

# Runs one download_update; the kill test ends it with SIGKILL at random points of an install.
add_executable(updates_install_helper tests/programs/updates_install_helper.cpp)
target_link_libraries(updates_install_helper PRIVATE launcher_core)
set_target_properties(updates_install_helper PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/test_programs")
add_dependencies(launcher_tests updates_install_helper)
target_compile_definitions(launcher_tests PRIVATE
    UPDATES_INSTALL_HELPER_PATH="${kess_program_drive}$<TARGET_FILE:updates_install_helper>")

# Holds a lock file until it is killed: the lock of a killed process must be free.
add_executable(lock_holder tests/programs/lock_holder.cpp)
target_link_libraries(lock_holder PRIVATE launcher_core)
set_target_properties(lock_holder PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/test_programs")
add_dependencies(launcher_tests lock_holder)
target_compile_definitions(launcher_tests PRIVATE
    LOCK_HOLDER_PATH="${kess_program_drive}$<TARGET_FILE:lock_holder>")

if(WIN32)
  # tasklist.exe for test machines whose own one lists nothing (wine): the Windows stage puts it
  # into the system folder, where the running check looks for it.
  add_executable(standin_tasklist tests/programs/standin_tasklist.cpp)
  target_link_options(standin_tasklist PRIVATE -municode)
  set_target_properties(standin_tasklist PROPERTIES
      OUTPUT_NAME "tasklist"
      RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/test_programs/system")
  add_dependencies(launcher_tests standin_tasklist)
endif()
