# Builds the page when dist/ is missing or older than the page's sources, then embeds it.
# Run with cmake -P; inputs: REPO (the repository root), FALLBACK (the stand-in page used while the
# repository has no page yet), TOOL (embed_page), OUT (output folder), FUNCTION (generated name).

if(EXISTS "${REPO}/package.json")
  set(dist "${REPO}/dist")
  file(GLOB_RECURSE sources LIST_DIRECTORIES false
       "${REPO}/src/*" "${REPO}/public/*")
  file(GLOB top_sources LIST_DIRECTORIES false
       "${REPO}/index.html" "${REPO}/package.json" "${REPO}/package-lock.json"
       "${REPO}/vite.config.*" "${REPO}/tsconfig*.json")
  list(APPEND sources ${top_sources})
  set(stale FALSE)
  if(NOT EXISTS "${dist}/index.html")
    set(stale TRUE)
  else()
    foreach(source IN LISTS sources)
      if(NOT "${dist}/index.html" IS_NEWER_THAN "${source}")
        set(stale TRUE)
        break()
      endif()
    endforeach()
  endif()
  if(stale)
    message(STATUS "Building the page (npm run build)")
    execute_process(COMMAND npm run build WORKING_DIRECTORY "${REPO}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "npm run build failed (${rc}); run scripts/setup to install the page's packages")
    endif()
    file(TOUCH_NOCREATE "${dist}/index.html")
  endif()
  set(page "${dist}")
else()
  set(page "${FALLBACK}")
endif()

execute_process(COMMAND "${TOOL}" "${page}" "${OUT}" "${FUNCTION}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "embedding the page from ${page} failed")
endif()
