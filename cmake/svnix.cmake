# Shared build rules: warnings, the two platforms, and the helpers every
# folder uses to declare its libraries, tests, fuzz targets and benchmarks.

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(WIN32)
  # C99 printf family on MinGW, ANSI Win32 calls, no min/max macros.
  add_compile_definitions(__USE_MINGW_ANSI_STDIO=1 WINVER=0x0601 _WIN32_WINNT=0x0601 NOMINMAX)
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()
if(SVNIX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# GoogleTest from the Debian source package, built with the same compiler.
if(NOT TARGET gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL)
endif()

set(SVNIX_ROOT ${CMAKE_SOURCE_DIR})

# svnix_library(name SOURCES ... [LIBS ...]): a static library of one module group.
function(svnix_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${SVNIX_ROOT})
  if(A_LIBS)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
  endif()
endfunction()

# svnix_test(name SOURCES ... [LIBS ...] [GUI]): one GoogleTest program, one CTest
# test. On the win64 build it runs under Wine through the cross-compiling
# emulator; GUI tests are labelled and run alone, on the display scripts/test gives them.
function(svnix_test name)
  cmake_parse_arguments(A "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE svnix_testsupport gtest_main ${A_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  if(A_GUI)
    # Window tests run alone: while many Wine processes start at once, the
    # desktop they share may not be ready for a window yet.
    set_tests_properties(${name} PROPERTIES LABELS gui RUN_SERIAL TRUE)
  endif()
endfunction()

# svnix_fuzz(name SOURCES ... [LIBS ...] [SEEDS dir] [RUNS n]): a fuzz target
# defining LLVMFuzzerTestOneInput. It is linked with a bounded, seeded
# mutation driver and run as a test (short and deterministic), in both builds.
function(svnix_fuzz name)
  cmake_parse_arguments(A "" "SEEDS;RUNS" "SOURCES;LIBS" ${ARGN})
  if(NOT A_RUNS)
    set(A_RUNS 20000)
  endif()
  add_executable(${name} ${A_SOURCES} ${SVNIX_ROOT}/tests/support/fuzzdriver.cpp)
  target_include_directories(${name} PRIVATE ${SVNIX_ROOT})
  target_link_libraries(${name} PRIVATE ${A_LIBS} svnix_testsupport)
  set(seeds "")
  if(A_SEEDS)
    set(seeds ${A_SEEDS})
  endif()
  add_test(NAME ${name} COMMAND ${name} -runs=${A_RUNS} ${seeds})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS fuzz)
endfunction()

# svnix_bench(name SOURCES ... [LIBS ...]): a Google Benchmark program (native only).
function(svnix_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(WIN32 OR NOT SVNIX_BENCH)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE benchmark::benchmark ${A_LIBS})
endfunction()
