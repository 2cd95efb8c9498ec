# Annotation sets and journal lists with their files (ANNOT*, HIST*). When the
# folder's library already takes every module, svnix_annot is that library.
set(_annot_sources "")
if(TARGET svnix_bookstore)
  get_target_property(_annot_sources svnix_bookstore SOURCES)
endif()
if(_annot_sources MATCHES "annot\\.cpp")
  add_library(svnix_annot INTERFACE)
  target_link_libraries(svnix_annot INTERFACE svnix_bookstore svnix_sgml svnix_core)
else()
  svnix_library(svnix_annot
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/annot.cpp ${CMAKE_CURRENT_LIST_DIR}/hist.cpp
    LIBS svnix_sgml svnix_core)
endif()
