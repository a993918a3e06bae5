# Third-party libraries, all from Debian packages (scripts/setup installs them).

if(EMSCRIPTEN)
  include(${CMAKE_CURRENT_LIST_DIR}/WebDependencies.cmake)
  return()
endif()

find_package(glm CONFIG REQUIRED)
find_package(nlohmann_json CONFIG REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
# The window, rendering and sound backends.
find_package(SDL2 CONFIG REQUIRED)
find_package(SDL2_mixer CONFIG REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
# The developer panel's backend.
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)

# The analytics collector serves HTTP(S) with it; the web request tests use it as the loopback peer. Its
# pkg-config flags matter: the library is built with OpenSSL, and the class layout follows the flags.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
if(TWIRLO_BUILD_TESTS)
  find_package(GTest CONFIG REQUIRED)
endif()
if(TWIRLO_BUILD_BENCH)
  find_package(benchmark CONFIG REQUIRED)
  find_package(Boost REQUIRED)
endif()
