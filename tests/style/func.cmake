# Tests of the built-in script function library: one table program per family;
# the fuzz target runs the file and environment functions in a sandbox.
foreach(name fnreg fnstr fnlogic fnunit fnword fnenv fntree fnmarkup)
  svnix_test(style_${name}_test SOURCES ${name}_test.cpp LIBS bookstore_testsupport svnix_func svnix_style)
endforeach()
# Stylesheets through STYgetStyle with the built-ins installed.
svnix_test(style_stybuiltin_test SOURCES stybuiltin_test.cpp LIBS bookstore_testsupport svnix_func svnix_style)
svnix_fuzz(style_fnreg_fuzz SOURCES fnreg_fuzz.cpp LIBS bookstore_testsupport svnix_func svnix_style
  SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/data/fnreg RUNS 60000)
