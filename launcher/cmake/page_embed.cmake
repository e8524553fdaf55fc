# The launcher's page compiled in: ../dist, built first when missing or stale; the stand-in page
# until the repository holds the page's sources. Runs on every build; outputs change only with
# the page. Included by shell.cmake and windows_shell.cmake; the embedder runs on the build machine.

set(page_generated ${CMAKE_CURRENT_BINARY_DIR}/generated)
set(fixture_page_dir ${CMAKE_CURRENT_SOURCE_DIR}/tests/shell/fixture_page)

# kess_embed_launcher_page(<embedder program> <target that builds it>): the library launcher_page.
function(kess_embed_launcher_page tool tool_target)
  add_custom_target(page_embed
      COMMAND ${CMAKE_COMMAND} -DREPO=${CMAKE_CURRENT_SOURCE_DIR}/.. -DFALLBACK=${fixture_page_dir}
              -DTOOL=${tool} -DOUT=${page_generated} -DFUNCTION=embedded_page_assets
              -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/page_build.cmake
      BYPRODUCTS ${page_generated}/embedded_page_assets.cpp
      DEPENDS ${tool_target}
      COMMENT "Embedding the page"
      VERBATIM)
  add_library(launcher_page STATIC ${page_generated}/embedded_page_assets.cpp)
  add_dependencies(launcher_page page_embed)
  target_include_directories(launcher_page PRIVATE src)
endfunction()
