# Tests of the application shell: its geometry and tables in both trees, its
# window classes under Wine.
foreach(name framegeo swingeo splitgeo statusgeo menutab)
  svnix_test(winframe_${name}_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}_test.cpp LIBS svnix_shell)
endforeach()
