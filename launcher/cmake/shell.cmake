# The shell's backend for GTK 3 + WebKitGTK 4.1, the embedded page and the launcher executable. Included by launcher/CMakeLists.txt.

pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1>=2.40)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)

# The tool that turns a built page folder into Brotli streams, hashes and a generated table.
add_executable(embed_page tools/embed_page/embed_page.cpp)
target_link_libraries(embed_page PRIVATE PkgConfig::BROTLI PkgConfig::CRYPTO fmt::fmt)

add_library(launcher_shell STATIC ${shell_gtk_sources})
# The build-time settings (generated build_settings.hpp) come with
# launcher_core; the application context carries them.
target_link_libraries(launcher_shell PUBLIC
    launcher_shell_core PkgConfig::GTK3 PkgConfig::WEBKIT PkgConfig::LIBSECRET)

include(cmake/page_embed.cmake)
kess_embed_launcher_page($<TARGET_FILE:embed_page> embed_page)

add_executable(veltrane-launcher src/main/main.cpp)
target_link_libraries(veltrane-launcher PRIVATE launcher_page launcher_shell)
set_target_properties(veltrane-launcher PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The stand-in page (tests/shell/fixture_page): the tests' page, and the benchmarks'.
file(GLOB fixture_page_files CONFIGURE_DEPENDS ${fixture_page_dir}/* ${fixture_page_dir}/assets/*)
add_custom_command(
    OUTPUT ${page_generated}/fixture_page_assets.cpp
    COMMAND embed_page ${fixture_page_dir} ${page_generated} fixture_page_assets
    DEPENDS embed_page ${fixture_page_files}
    COMMENT "Embedding the fixture page"
    VERBATIM)
add_library(fixture_page STATIC ${page_generated}/fixture_page_assets.cpp)
target_include_directories(fixture_page PRIVATE src)
