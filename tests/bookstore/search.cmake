# Tests of full-text search: hit lists, index files, the query language and
# its evaluator, collection search; fuzz targets of the posting reader, the
# query parser and the library index. The bison conflict counts come from the
# library's build folder.
set(_search_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(search_testsupport STATIC ${_search_dir}/searchtest.cpp)
target_link_libraries(search_testsupport PUBLIC bookstore_testsupport svnix_search)
foreach(name hit idx qry libidx)
  svnix_test(bookstore_${name}_test SOURCES ${_search_dir}/${name}_test.cpp LIBS search_testsupport)
endforeach()
# The posting reader writes its files for every input: fewer runs. The
# evaluator runs fuzzed queries over a fixture book against a brute-force scan.
foreach(pair idxrecord:600 qryparse:20000 libidx:600 qryrun:20000)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 name)
  list(GET pair 1 runs)
  svnix_fuzz(bookstore_${name}_fuzz SOURCES ${_search_dir}/${name}_fuzz.cpp LIBS search_testsupport
    SEEDS ${_search_dir}/data/${name} RUNS ${runs})
endforeach()
# The differential test against a brute-force scan and SQLite FTS5 (the
# sqlite3 program) runs natively only.
if(NOT WIN32)
  svnix_test(bookstore_qrydiff_test SOURCES ${_search_dir}/qrydiff_test.cpp LIBS search_testsupport)
endif()
