# Annotation sets and journal lists with their files (ANNOT*, HIST*).
svnix_library(svnix_annot
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/annot.cpp ${CMAKE_CURRENT_LIST_DIR}/hist.cpp ${CMAKE_CURRENT_LIST_DIR}/recfile.cpp
  LIBS svnix_sgml svnix_core)
