# Third-party libraries, all from Debian packages (scripts/setup installs them).

find_package(glm CONFIG REQUIRED)
find_package(nlohmann_json CONFIG REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)

if(TWIRLO_BUILD_TESTS)
  find_package(GTest CONFIG REQUIRED)
endif()
if(TWIRLO_BUILD_BENCH)
  find_package(benchmark CONFIG REQUIRED)
  find_package(Boost REQUIRED)
endif()
