# Builds the page when dist/ is missing or older than the page's sources, then embeds it.
# Run with cmake -P; inputs: REPO (the repository root), FALLBACK (the stand-in page used while the
# repository has no page yet), TOOL (embed_page), OUT (output folder), FUNCTION (generated name).

# The last lines of a tool's output, for a failure message.
function(kess_last_lines text count out_var)
  string(STRIP "${text}" text)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  list(LENGTH lines length)
  if(length GREATER count)
    math(EXPR first "${length} - ${count}")
    list(SUBLIST lines ${first} ${count} lines)
  endif()
  list(JOIN lines "\n  " text)
  string(REPLACE "<semicolon>" ";" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# Stops the build with what can be seen of the cause: the page's packages missing, the Node.js
# version in use, and the end of what npm and the page's tools said.
function(kess_page_failure rc out err)
  if(NOT EXISTS "${REPO}/node_modules")
    set(cause "the page's packages are not installed (no node_modules); bash scripts/setup installs them")
  else()
    execute_process(COMMAND bash "${REPO}/scripts/with-node" node --version
                    OUTPUT_VARIABLE version ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(version)
      set(cause "it ran on Node.js ${version}")
    else()
      set(cause "no Node.js that the page's tools accept was found")
    endif()
  endif()
  set(said "")
  foreach(stream IN ITEMS out err)
    if(NOT "${${stream}}" STREQUAL "")
      kess_last_lines("${${stream}}" 12 tail)
      string(APPEND said "\n  ${tail}")
    endif()
  endforeach()
  message(FATAL_ERROR "the page build (npm run build) failed (exit ${rc}); ${cause}; its output ended with:${said}")
endfunction()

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
    # Through scripts/with-node, which puts a Node.js the page's tools accept first on PATH.
    set(with_node bash "${REPO}/scripts/with-node")
    execute_process(COMMAND ${with_node} npm run build WORKING_DIRECTORY "${REPO}"
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err
                    ECHO_OUTPUT_VARIABLE ECHO_ERROR_VARIABLE)
    if(NOT rc EQUAL 0)
      kess_page_failure("${rc}" "${out}" "${err}")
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
