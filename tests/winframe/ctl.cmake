# Tests of the dialogs, controls, notices and popup menus: the window-free
# decisions in both trees; the window classes under Wine.
svnix_test(winframe_ctlrule_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ctlrule_test.cpp LIBS svnix_ctl svnix_draw)
if(WIN32)
  # The resource-only library: windres, then a link with no entry point and no C library.
  set(CTL_RES ${CMAKE_CURRENT_LIST_DIR}/res)
  set(CTL_LIB ${CMAKE_CURRENT_BINARY_DIR}/ctllib.dll)
  add_custom_command(OUTPUT ${CTL_LIB}
    COMMAND ${CMAKE_RC_COMPILER} -c 1252 -i ${CTL_RES}/ctllib.rc -O coff -o ${CMAKE_CURRENT_BINARY_DIR}/ctllib.res.o
    COMMAND ${CMAKE_C_COMPILER} -shared -nostdlib -Wl,-e,0 -o ${CTL_LIB} ${CMAKE_CURRENT_BINARY_DIR}/ctllib.res.o
    DEPENDS ${CTL_RES}/ctllib.rc
    COMMENT "Test dialog library"
    VERBATIM)
  add_custom_target(winframe_ctllib ALL DEPENDS ${CTL_LIB})
  foreach(name dlog ctl notice)
    svnix_test(winframe_${name}_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}_test.cpp ${CTL_RES}/ctltest.rc
      LIBS svnix_ctl svnix_winharness GUI)
    add_dependencies(winframe_${name}_test winframe_ctllib svnix_resdll)
  endforeach()
endif()
