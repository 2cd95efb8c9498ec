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
# A library index in dir/LIBIDX over the named books of dir.
function(sample_libidx dir)
  if(LIBIDXC AND ARGN)
    execute_process(COMMAND ${LIBIDXC} ${dir}/LIBIDX ${dir} ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(STATUS "sample library index ${dir}: libidxc failed: ${err}")
    endif()
  endif()
endfunction()
# The data directory's library index over the books that were made.
sample_libidx(${OUT} ${made})

# Two collections of the same books for the reader: "LinuxDoc" (the LinuxDoc
# documents and their virtual document, listed by a BOOKLIST.TXT with aliases
# and editions) and "Manuals" (no book list: its BOOKS folder is scanned),
# each with its own library index.
function(sample_collection dir)
  set(names ${ARGN})
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir}/BOOKS)
  set(present "")
  foreach(name IN LISTS names)
    if(EXISTS ${OUT}/BOOKS/${name})
      file(COPY ${OUT}/BOOKS/${name} DESTINATION ${dir}/BOOKS)
      if(NOT name STREQUAL "LINUXDOC")
        list(APPEND present ${name})
      endif()
    endif()
  endforeach()
  sample_libidx(${dir} ${present})
endfunction()
sample_collection(${OUT}/LinuxDoc GUIDE EXAMPLE LINUXDOC)
file(WRITE ${OUT}/LinuxDoc/BOOKLIST.TXT
  "<!-- The books of the LinuxDoc sample collection -->\n"
  "<book name=GUIDE alias=\"LinuxDoc-Tools User's Guide\" edition=20180312>\n"
  "<book name=EXAMPLE alias=\"Example LinuxDoc Document\" edition=990102>\n"
  "<book name=LINUXDOC alias=\"LinuxDoc: Guide and Example\" edition=20180312>\n")
sample_collection(${OUT}/Manuals MANPAGE)
message(STATUS "sample books: ${made}")
