# The built-in script function library: one module per family over the shared
# rules and registration table of fnreg.cpp. QUERY, IDMATCH and QUERYEXACT run
# queries through the query evaluator of svnix_search.
svnix_library(svnix_func
  SOURCES fnreg.cpp fnstr.cpp fnlogic.cpp fnenv.cpp fnword.cpp fnunit.cpp fntree.cpp fnmarkup.cpp
  LIBS svnix_style svnix_search svnix_bookstore svnix_core)
target_compile_definitions(svnix_func PUBLIC SVNIX_FUNC_QUERY=1)
