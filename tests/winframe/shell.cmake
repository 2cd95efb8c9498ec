# Tests of the application shell: its geometry and tables in both trees, its
# window classes under Wine.
foreach(name framegeo swingeo splitgeo statusgeo menutab)
  svnix_test(winframe_${name}_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}_test.cpp LIBS svnix_shell)
endforeach()
if(WIN32)
  # The menus and strings of the shell tests, in a resource-only library.
  set(SHELL_RES ${CMAKE_CURRENT_BINARY_DIR}/shellres.dll)
  add_custom_command(OUTPUT ${SHELL_RES}
    COMMAND ${CMAKE_RC_COMPILER} -c 1252 -i ${CMAKE_CURRENT_LIST_DIR}/res/shellres.rc
            -O coff -o ${CMAKE_CURRENT_BINARY_DIR}/shellres.res.o
    COMMAND ${CMAKE_C_COMPILER} -shared -nostdlib -Wl,-e,0 -o ${SHELL_RES} ${CMAKE_CURRENT_BINARY_DIR}/shellres.res.o
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/res/shellres.rc
    COMMENT "Shell test resource library"
    VERBATIM)
  add_custom_target(shell_test_res ALL DEPENDS ${SHELL_RES})
  add_library(svnix_shelltest STATIC ${CMAKE_CURRENT_LIST_DIR}/shelltest.cpp)
  target_link_libraries(svnix_shelltest PUBLIC svnix_shell svnix_winharness svnix_testsupport gtest user32 gdi32)
  add_dependencies(svnix_shelltest shell_test_res)
  foreach(name frame swin panes statusline menumgr shell)
    svnix_test(winframe_${name}_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}_test.cpp LIBS svnix_shelltest GUI)
  endforeach()
  # The first paint of a process: a program of its own, as the view drops it.
  svnix_test(winframe_swinfirst_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/swinfirst_test.cpp LIBS svnix_shelltest GUI)
endif()
