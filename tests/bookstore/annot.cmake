# Tests of the annotation sets and journal lists, and fuzz targets of their readers.
foreach(name annot hist)
  svnix_test(bookstore_${name}_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}_test.cpp ${CMAKE_CURRENT_LIST_DIR}/markpeer.cpp
    LIBS svnix_annot svnix_sgml svnix_core)
  svnix_fuzz(bookstore_${name}_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}_fuzz.cpp
    LIBS svnix_annot svnix_sgml svnix_core
    SEEDS ${CMAKE_CURRENT_LIST_DIR}/data/${name} RUNS 2000)
endforeach()
