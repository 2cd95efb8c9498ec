# Win64 tests of the window framework: test resources (cursors, the
# program's own resources, a resource-only library with the path templates,
# a library with code) and the window tests that use them.
enable_language(RC)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(WF_RES ${CMAKE_CURRENT_SOURCE_DIR}/res)
set(WF_GEN ${CMAKE_CURRENT_BINARY_DIR}/res)
file(MAKE_DIRECTORY ${WF_GEN})

add_custom_command(OUTPUT ${WF_GEN}/cross.cur ${WF_GEN}/hand.cur ${WF_GEN}/libcross.cur ${WF_GEN}/libhand.cur
  COMMAND ${Python3_EXECUTABLE} ${WF_RES}/mkcursor.py ${WF_GEN}
  DEPENDS ${WF_RES}/mkcursor.py
  COMMENT "Test cursors"
  VERBATIM)
add_custom_target(winframe_test_cursors DEPENDS ${WF_GEN}/cross.cur ${WF_GEN}/hand.cur)

# The resource-only library: windres, then a link with no entry point and no
# C library, so the library holds no code.
set(WF_TLIB ${CMAKE_CURRENT_BINARY_DIR}/tlib.dll)
add_custom_command(OUTPUT ${WF_TLIB}
  COMMAND ${CMAKE_RC_COMPILER} -c 1252 -I ${WF_GEN} -I ${CMAKE_BINARY_DIR}/resources -i ${WF_RES}/testlib.rc
          -O coff -o ${CMAKE_CURRENT_BINARY_DIR}/tlib.res.o
  COMMAND ${CMAKE_C_COMPILER} -shared -nostdlib -Wl,-e,0 -o ${WF_TLIB} ${CMAKE_CURRENT_BINARY_DIR}/tlib.res.o
  DEPENDS ${WF_RES}/testlib.rc ${WF_GEN}/libcross.cur ${WF_GEN}/libhand.cur ${SVNIX_PATHRC}
  WORKING_DIRECTORY ${WF_GEN}
  COMMENT "Test language library"
  VERBATIM)
add_custom_target(winframe_tlib ALL DEPENDS ${WF_TLIB})
add_dependencies(winframe_tlib svnix_pathrc)

# A library with an entry point that leaves a marker file when it runs.
add_library(winframe_marker SHARED ${WF_RES}/marker.cpp ${WF_RES}/marker.rc)
set_target_properties(winframe_marker PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

# The library is resource-only: objdump (a peer) shows entry point 0 and no imports.
find_program(WF_OBJDUMP NAMES ${CMAKE_C_COMPILER_TARGET}-objdump x86_64-w64-mingw32-objdump)
add_test(NAME winframe_libdump_test
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${WF_OBJDUMP} -DDLL=${WF_TLIB} -P ${WF_RES}/libdump.cmake)

# wf_window_test(name source): a window test with the program's test resources.
function(wf_window_test name source)
  svnix_test(${name} SOURCES ${source} ${WF_RES}/testprog.rc LIBS svnix_winharness svnix_winframe GUI)
  target_include_directories(${name} PRIVATE ${WF_GEN})
  set_source_files_properties(${WF_RES}/testprog.rc PROPERTIES OBJECT_DEPENDS "${WF_GEN}/cross.cur;${WF_GEN}/hand.cur")
  add_dependencies(${name} winframe_test_cursors winframe_tlib winframe_marker)
endfunction()
wf_window_test(winframe_pwin_test pwin_test.cpp)
wf_window_test(winframe_pg_test pg_test.cpp)
wf_window_test(winframe_harness_test harness_test.cpp)
