# The Windows executable: the shell's Win32 + WebView2 backend (shell/win/), the embedded page and
# veltrane-launcher.exe, a GUI program with WebView2Loader.dll copied beside it. Included by
# launcher/CMakeLists.txt for Windows; needs the WebView2 SDK that scripts/windows-deps restores
# (its folder in CMAKE_FIND_ROOT_PATH). Without it the core and its tests build alone.

find_path(kess_webview2_include WebView2.h)
if(NOT kess_webview2_include)
  message(STATUS "No WebView2 SDK in CMAKE_FIND_ROOT_PATH: the Windows executable is not built "
                 "(scripts/windows-deps restores the SDK with the .NET SDK's dotnet)")
  return()
endif()
set(kess_webview2_loader ${kess_webview2_include}/../bin/WebView2Loader.dll)
if(NOT EXISTS ${kess_webview2_loader})
  message(FATAL_ERROR "the WebView2 SDK at ${kess_webview2_include}/.. has no bin/WebView2Loader.dll")
endif()

# The embedder is a tool of the build machine: built with its own compiler and libraries (the
# ones the Linux build uses), not cross-compiled.
find_program(KESS_HOST_CXX NAMES g++ c++ REQUIRED)
set(kess_host_embed_page ${CMAKE_BINARY_DIR}/host/embed_page)
add_custom_command(
    OUTPUT ${kess_host_embed_page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
    COMMAND ${KESS_HOST_CXX} -std=c++23 -O1 ${CMAKE_CURRENT_SOURCE_DIR}/tools/embed_page/embed_page.cpp
            -o ${kess_host_embed_page} -lbrotlienc -lcrypto -lfmt
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/embed_page/embed_page.cpp
    COMMENT "Building the page embedder for the build machine"
    VERBATIM)
add_custom_target(host_embed_page DEPENDS ${kess_host_embed_page})
include(cmake/page_embed.cmake)
kess_embed_launcher_page(${kess_host_embed_page} host_embed_page)

add_library(launcher_shell STATIC ${shell_win_sources})
# WebView2.h as a system header; EventToken.h, which it includes, is mingw's eventtoken.h.
target_include_directories(launcher_shell SYSTEM PUBLIC ${kess_webview2_include}
                           ${CMAKE_CURRENT_SOURCE_DIR}/src/shell/win/sdk)
target_compile_definitions(launcher_shell PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
target_link_libraries(launcher_shell PUBLIC launcher_shell_core
    user32 gdi32 dwmapi comctl32 ole32 shell32 shlwapi advapi32 uuid)

# The application manifest (per-monitor DPI, common controls 6) and the icon.
add_executable(veltrane-launcher WIN32 src/main/main.cpp src/shell/win/launcher.rc)
target_link_libraries(veltrane-launcher PRIVATE launcher_page launcher_shell)
set_target_properties(veltrane-launcher PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
add_custom_command(TARGET veltrane-launcher POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${kess_webview2_loader} ${CMAKE_BINARY_DIR}/
    VERBATIM)
