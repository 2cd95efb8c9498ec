# Tests of the built-in script function library: one table program per family.
if(TARGET svnix_func)
  foreach(name fnreg fnstr fnlogic fnunit fnword fnenv fntree fnmarkup)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${name}_test.cpp)
      svnix_test(style_${name}_test SOURCES ${name}_test.cpp LIBS bookstore_testsupport svnix_func svnix_style)
      get_target_property(func_defs svnix_func COMPILE_DEFINITIONS)
      if(func_defs AND "SVNIX_FUNC_QUERY=1" IN_LIST func_defs)
        target_compile_definitions(style_${name}_test PRIVATE SVNIX_FUNC_QUERY=1)
      endif()
    endif()
  endforeach()
endif()

if(TARGET svnix_func AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/fnreg_fuzz.cpp)
  svnix_fuzz(style_fnreg_fuzz SOURCES fnreg_fuzz.cpp LIBS bookstore_testsupport svnix_func svnix_style
    SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/data/fnreg RUNS 60000)
endif()
