# Compiler settings shared by every target: warnings, ccache, sanitizers.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

# Every test program links the whole game, so the tree holds some eighty copies of its debug information.
# lld links each in a fraction of the default linker's time and writes the debug sections compressed,
# which makes the tree less than half the size; gdb, valgrind and the sanitizers' reports read them.
if(NOT EMSCRIPTEN)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld;LINKER:--compress-debug-sections=zlib" TWIRLO_HAS_LLD)
  if(TWIRLO_HAS_LLD)
    add_link_options(-fuse-ld=lld LINKER:--compress-debug-sections=zlib)
  endif()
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
  # Line tables are all a sanitizer's report needs; full debug information in every test program (each
  # links the whole game) made the tree 17 GB, more than a CI machine's disk may spare.
  add_compile_options(-g1)
  # The undefined-behaviour checks' static data is full of addresses; in a position-independent program
  # each is a relocation, a third of every test program's size.
  add_link_options(-no-pie)
endif()

# A fuzzing tree (scripts/fuzz): every library gets libFuzzer's coverage instrumentation; the targets under
# fuzz/ link the fuzzing engine itself. Only clang has it.
if(TWIRLO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TWIRLO_FUZZ needs clang (scripts/fuzz configures it with clang++-14)")
  endif()
  # clang 14 cannot emit the function-type checks of -fsanitize=undefined beside the coverage sections of
  # some coroutine functions ("Cannot represent a difference across sections"); the other checks stay.
  add_compile_options(-fsanitize=fuzzer-no-link -fno-sanitize=function)
  add_link_options(-fno-sanitize=function)
endif()
