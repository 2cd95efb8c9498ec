# The application shell's window classes: frames with saved placement, the
# MDI frame and child, the scrolling view, list pane and splitter, status
# line and menu manager. Their geometry and tables build in both trees; the
# window classes only in the Windows one.
set(SHELL_PORTABLE framegeo.cpp swingeo.cpp splitgeo.cpp statusgeo.cpp menutab.cpp)
list(TRANSFORM SHELL_PORTABLE PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
set(SHELL_WIN32 frame.cpp swin.cpp listpane.cpp splitter.cpp statusline.cpp menumgr.cpp)
list(TRANSFORM SHELL_WIN32 PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
if(WIN32)
  svnix_library(svnix_shell SOURCES ${SHELL_PORTABLE} ${SHELL_WIN32} LIBS svnix_draw svnix_winframe svnix_core user32 gdi32)
else()
  svnix_library(svnix_shell SOURCES ${SHELL_PORTABLE} LIBS svnix_core)
endif()
