# Drawing: colours, fonts, surface geometry and the context caches (portable,
# both builds), and on Win32 the surfaces, bevels and pictures that draw them
# with GDI.
set(DRAW_PORTABLE color.cpp fonts.cpp pgeo.cpp pcache.cpp)
list(TRANSFORM DRAW_PORTABLE PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
set(DRAW_WIN32 paint3d.cpp pdraw.cpp imgsurf.cpp gdifonts.cpp pgcache.cpp)
list(TRANSFORM DRAW_WIN32 PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
if(WIN32)
  svnix_library(svnix_draw SOURCES ${DRAW_PORTABLE} ${DRAW_WIN32} LIBS svnix_winframe svnix_graphics svnix_sgml svnix_core gdi32 user32)
else()
  # The colour table loads its texts through the string catalogs.
  svnix_library(svnix_draw SOURCES ${DRAW_PORTABLE} LIBS svnix_winframe svnix_graphics svnix_sgml svnix_core)
endif()
