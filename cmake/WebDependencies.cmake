# Third-party libraries of the WebAssembly build (scripts/build-web). They are built from Debian's source
# packages into TWIRLO_WEB_PREFIX, outside the repository; the header-only ones are linked in there from
# their Debian -dev packages. The targets carry the names the desktop's packages give them, so the engine,
# framework and game link them the same way.

set(TWIRLO_WEB_PREFIX "$ENV{HOME}/.cache/twirlo-web/prefix" CACHE PATH
    "Where scripts/build-web put the WebAssembly builds of the libraries")
if(NOT EXISTS "${TWIRLO_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "No WebAssembly libraries in ${TWIRLO_WEB_PREFIX}: run scripts/build-web")
endif()
set(_web_include "${TWIRLO_WEB_PREFIX}/include")
set(_web_lib "${TWIRLO_WEB_PREFIX}/lib")

# twirlo_web_library(<target> INCLUDES <dir>... LIBRARIES <archive>... [OPTIONS <flag>...])
function(twirlo_web_library target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "INCLUDES;LIBRARIES;OPTIONS")
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDES}"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${ARG_INCLUDES}"
    INTERFACE_LINK_LIBRARIES "${ARG_LIBRARIES}"
    INTERFACE_COMPILE_OPTIONS "${ARG_OPTIONS}")
endfunction()

twirlo_web_library(glm::glm INCLUDES ${_web_include})
twirlo_web_library(nlohmann_json::nlohmann_json INCLUDES ${_web_include})
twirlo_web_library(CLI11::CLI11 INCLUDES ${_web_include})
twirlo_web_library(SQLite::SQLite3 INCLUDES ${_web_include} LIBRARIES ${_web_lib}/libsqlite3.a)
twirlo_web_library(PkgConfig::BULLET INCLUDES ${_web_include}/bullet
  LIBRARIES ${_web_lib}/libBulletDynamics.a ${_web_lib}/libBulletCollision.a ${_web_lib}/libLinearMath.a)
twirlo_web_library(PkgConfig::STB INCLUDES ${_web_include}/stb LIBRARIES ${_web_lib}/libstb.a)
twirlo_web_library(SDL2::SDL2 INCLUDES ${_web_include}/SDL2 LIBRARIES ${_web_lib}/libSDL2.a)

# CMake knows no whole-archive linking for this platform; wasm-ld has the usual flags.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

# Standard headers the packaged emscripten's libc++ lacks (web/compat).
include_directories(BEFORE SYSTEM ${PROJECT_SOURCE_DIR}/web/compat)
# Clang warns that it finds those types in std::experimental, on every coroutine.
add_compile_options(-Wno-deprecated-experimental-coroutine)
# Coroutines hand over to each other by tail calls, which browsers run (WebAssembly tail calls).
add_compile_options(-mtail-call)
add_link_options(-mtail-call)
# The engine reports bad data and missing devices by exceptions; emscripten only catches them when asked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
