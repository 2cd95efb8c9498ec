cmake_minimum_required(VERSION 3.20)
# Compiles the sample books of the sample data directory from real SGML
# documents that Debian packages install. A document whose package is not
# installed is skipped with a note; nothing here fails the build.
#   cmake -DBOOKC=... -DOUT=<data dir> -DWORK=<scratch dir> -P samplebooks.cmake
file(MAKE_DIRECTORY ${OUT}/BOOKS ${WORK})

# name | source | gzipped | TOC option
set(books
  "GUIDE|/usr/share/doc/linuxdoc-tools/guide.sgml.gz|1|TOC=SECT:1,SECT1:2,SECT2:3"
  "EXAMPLE|/usr/share/doc/linuxdoc-tools/example/example.sgml.gz|1|TOC=SECT:1,SECT1:2,SECT2:3"
  "MANPAGE|/usr/share/doc/man-db/examples/manpage.example.sgml|0|TOC=REFSECT1:1,REFSECT2:2")
set(made "")
foreach(entry IN LISTS books)
  string(REPLACE "|" ";" f "${entry}")
  list(GET f 0 name)
  list(GET f 1 source)
  list(GET f 2 gz)
  list(GET f 3 toc)
  if(NOT EXISTS ${source})
    message(STATUS "sample book ${name}: ${source} is not installed, skipped")
    continue()
  endif()
  if(gz)
    find_program(GZIP gzip)
    if(NOT GZIP)
      message(STATUS "sample book ${name}: gzip not found, skipped")
      continue()
    endif()
    execute_process(COMMAND ${GZIP} -dc ${source} OUTPUT_FILE ${WORK}/${name}.sgml RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(STATUS "sample book ${name}: cannot unpack ${source}, skipped")
      continue()
    endif()
    set(source ${WORK}/${name}.sgml)
  endif()
  file(REMOVE_RECURSE ${OUT}/BOOKS/${name})
  execute_process(COMMAND ${BOOKC} -t ${toc} ${source} ${OUT} ${name}
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(rc EQUAL 0)
    list(APPEND made ${name})
  else()
    message(STATUS "sample book ${name}: bookc failed: ${err}")
  endif()
endforeach()

# The LinuxDoc documents together as one virtual document.
if("GUIDE" IN_LIST made AND "EXAMPLE" IN_LIST made)
  file(REMOVE_RECURSE ${OUT}/BOOKS/LINUXDOC)
  execute_process(COMMAND ${BOOKC} -V ${OUT} LINUXDOC GUIDE EXAMPLE RESULT_VARIABLE rc)
endif()
# The collection's library index over the books that were made.
if(LIBIDXC AND made)
  execute_process(COMMAND ${LIBIDXC} ${OUT}/LIBIDX ${OUT} ${made} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(STATUS "sample library index: libidxc failed: ${err}")
  endif()
endif()
message(STATUS "sample books: ${made}")
