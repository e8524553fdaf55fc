# The core's libraries for the Windows build: static libraries cross-built by scripts/windows-deps
# (found through CMAKE_FIND_ROOT_PATH) and the Windows system libraries they and the core need.
# Defines the same targets that pkg-config gives on Linux, so the rest of the build is shared.

function(kess_static_library target header library)
  find_path(${target}_INCLUDE ${header} REQUIRED)
  find_library(${target}_LIBRARY NAMES ${library} REQUIRED)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${target} INTERFACE ${${target}_INCLUDE})
  target_link_libraries(${target} INTERFACE ${${target}_LIBRARY} ${ARGN})
endfunction()

kess_static_library(PkgConfig::CURL curl/curl.h libcurl.a
    ws2_32 crypt32 bcrypt secur32 advapi32 iphlpapi)
kess_static_library(PkgConfig::ZSTD zstd.h libzstd.a)
kess_static_library(PkgConfig::SODIUM sodium.h libsodium.a advapi32)
kess_static_library(PkgConfig::UTF8PROC utf8proc.h libutf8proc.a)
kess_static_library(simdjson::simdjson simdjson.h libsimdjson.a)
# The page files' decoder; libbrotlidec needs libbrotlicommon after it.
find_library(kess_brotlicommon_library NAMES libbrotlicommon.a REQUIRED)
kess_static_library(PkgConfig::BROTLI brotli/decode.h libbrotlidec.a ${kess_brotlicommon_library})
target_compile_definitions(PkgConfig::CURL INTERFACE CURL_STATICLIB)
target_compile_definitions(PkgConfig::SODIUM INTERFACE SODIUM_STATIC)
target_compile_definitions(PkgConfig::UTF8PROC INTERFACE UTF8PROC_STATIC)

# Header-only: JSON, formatting and, for the tests, the fixture servers.
find_path(kess_json_include nlohmann/json.hpp REQUIRED)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${kess_json_include})
find_path(kess_fmt_include fmt/format.h REQUIRED)
add_library(fmt::fmt INTERFACE IMPORTED GLOBAL)
target_include_directories(fmt::fmt INTERFACE ${kess_fmt_include})
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)
find_path(kess_httplib_include httplib.h REQUIRED)
add_library(PkgConfig::HTTPLIB INTERFACE IMPORTED GLOBAL)
target_include_directories(PkgConfig::HTTPLIB INTERFACE ${kess_httplib_include})
target_link_libraries(PkgConfig::HTTPLIB INTERFACE ws2_32 crypt32)

find_package(Threads REQUIRED)

# A batch of test files holds more sections than COFF's default limit of 32,767.
add_compile_options(-Wa,-mbig-obj)

# The platform layer: known folders (shell32, ole32), BCrypt hashing.
set(kess_windows_system_libraries shell32 ole32 uuid bcrypt ws2_32)

# The C and C++ runtimes linked in, so the programs run without mingw's DLLs beside them. GCC 12
# emits the C++23 constexpr std::type_info::operator== out of line in unoptimised objects, where it
# clashes with the same function in the static libstdc++ (a fault of this compiler release): the
# two are one definition, so the linker may keep either. The Linux build still catches any
# duplicate of our own.
add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--allow-multiple-definition)
# lld links the test programs in seconds where GNU ld takes minutes. Debian's mingw-w64 gcc
# ignores -fuse-ld=lld unless lld is installed under its linker's name with ".lld" after it, as
# scripts/setup does; asked once here, so a machine without it still builds, with GNU ld.
file(WRITE ${CMAKE_BINARY_DIR}/CMakeFiles/kess_lld.c "int main(void) { return 0; }\n")
execute_process(
  COMMAND ${CMAKE_C_COMPILER} -fuse-ld=lld -Wl,--version kess_lld.c -o kess_lld.exe
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/CMakeFiles OUTPUT_VARIABLE kess_linker_version
  ERROR_QUIET)
if(kess_linker_version MATCHES "LLD")
  add_link_options(-fuse-ld=lld)
else()
  message(WARNING "lld is not the mingw-w64 linker's lld (scripts/setup links it): GNU ld links, "
                  "slowly")
endif()
# Sections laid out on page boundaries in the file as in memory: wine then maps a program instead
# of reading all of it, debug information included, at every start (a test program is a hundred
# megabytes, and every test is a process of its own).
add_link_options(-Wl,--file-alignment=4096)
