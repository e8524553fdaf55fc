# Small programs that tests start as real processes.

# The stand-in game: its file is named Veltrane.exe, as the launcher expects.
add_executable(standin_game tests/programs/standin_game.cpp)
set_target_properties(standin_game PROPERTIES
    OUTPUT_NAME "Veltrane" SUFFIX ".exe"
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/test_programs/game")
add_dependencies(launcher_tests standin_game)
target_compile_definitions(launcher_tests PRIVATE
    STANDIN_GAME_PATH="$<TARGET_FILE:standin_game>")
