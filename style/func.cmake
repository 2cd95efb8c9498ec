# The built-in script function library: one module per family over the shared
# rules and registration table of fnreg.cpp.
svnix_library(svnix_func
  SOURCES fnreg.cpp fnstr.cpp fnlogic.cpp fnenv.cpp fnword.cpp fnunit.cpp fntree.cpp fnmarkup.cpp
  LIBS svnix_style svnix_bookstore svnix_core)

# QUERY, IDMATCH and QUERYEXACT run queries once the query evaluator is built.
set(func_query_lib "")
get_target_property(func_bookstore_sources svnix_bookstore SOURCES)
if("qry.cpp" IN_LIST func_bookstore_sources)
  set(func_query_lib svnix_bookstore)
else()
  foreach(lib svnix_search svnix_qry svnix_query)
    if(TARGET ${lib})
      set(func_query_lib ${lib})
      break()
    endif()
  endforeach()
endif()
if(func_query_lib)
  target_compile_definitions(svnix_func PRIVATE SVNIX_FUNC_QUERY=1)
  target_link_libraries(svnix_func PUBLIC ${func_query_lib})
endif()
