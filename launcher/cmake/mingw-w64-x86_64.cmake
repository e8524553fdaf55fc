# Cross-compiles for 64-bit Windows with mingw-w64's posix-threads compilers (std::thread and
# friends need them). The libraries are searched only in CMAKE_FIND_ROOT_PATH, which
# scripts/windows-deps prints; nothing of the host's /usr is used.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(kess_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${kess_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${kess_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${kess_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and test discovery run the programs under wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
