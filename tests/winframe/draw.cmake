# Tests of the drawing modules: portable ones in both builds, window ones
# (GDI into DIB sections and windows, under Wine on a display) on Win32.
foreach(name color fonts pgeo pcache)
  svnix_test(winframe_${name}_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}_test.cpp LIBS svnix_draw)
endforeach()
# FONT.MAP as the font list reads it, in both builds.
svnix_fuzz(winframe_fontmap_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/fontmap_fuzz.cpp LIBS svnix_draw
  SEEDS ${CMAKE_CURRENT_LIST_DIR}/data/fontmap RUNS 20000)
if(WIN32)
  set(DRAW_FIXTURES ${CMAKE_CURRENT_BINARY_DIR}/fixtures)
  add_custom_command(OUTPUT ${DRAW_FIXTURES}/stamp
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/mkfixtures.sh ${DRAW_FIXTURES}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/mkfixtures.sh
    COMMENT "Making drawing fixtures with netpbm and ImageMagick")
  add_custom_target(draw_fixtures ALL DEPENDS ${DRAW_FIXTURES}/stamp)
  add_library(svnix_drawtest STATIC ${CMAKE_CURRENT_LIST_DIR}/drawtest.cpp)
  target_link_libraries(svnix_drawtest PUBLIC svnix_draw svnix_winharness svnix_testsupport gdi32 user32)
  add_dependencies(svnix_drawtest draw_fixtures)
  foreach(name paint3d pdraw imgsurf gdifonts pgcache)
    svnix_test(winframe_${name}_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}_test.cpp LIBS svnix_drawtest GUI)
  endforeach()
endif()
