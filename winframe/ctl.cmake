# Dialogs, owner-drawn controls, notices and popup menus: the decisions that
# touch no window build in both trees, the window classes only in Win32.
set(CTL_PORTABLE ctlrule.cpp)
list(TRANSFORM CTL_PORTABLE PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
set(CTL_WIN32 dlog.cpp ctl.cpp notice.cpp qormenu.cpp)
list(TRANSFORM CTL_WIN32 PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
if(WIN32)
  svnix_library(svnix_ctl SOURCES ${CTL_PORTABLE} ${CTL_WIN32}
    LIBS svnix_draw svnix_winframe svnix_ctl3d svnix_core comdlg32 gdi32 user32)
else()
  svnix_library(svnix_ctl SOURCES ${CTL_PORTABLE})
endif()
