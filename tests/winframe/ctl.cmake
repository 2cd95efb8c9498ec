# Tests of the dialogs, controls, notices and popup menus: the window-free
# decisions in both trees; the window classes under Wine.
svnix_test(winframe_ctlrule_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/ctlrule_test.cpp LIBS svnix_ctl svnix_draw)
