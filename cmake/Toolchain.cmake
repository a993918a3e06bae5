# Compiler settings shared by every target: warnings, ccache, sanitizers.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

add_library(twirlo_warnings INTERFACE)
target_compile_options(twirlo_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Wimplicit-fallthrough)

if(TWIRLO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Code that behaves differently under the sanitizers (coroutine frames come from the heap) and the
  # tests of it see TWIRLO_SANITIZE.
  add_compile_definitions(TWIRLO_SANITIZE=1)
endif()
