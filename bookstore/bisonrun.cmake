# Runs bison on the query grammar and records its conflict counts in a header,
# so that a test notices any change of the grammar's conflicts.
execute_process(COMMAND ${BISON} -Wno-counterexamples -o ${OUTPUT} ${INPUT}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "bison failed: ${err}")
endif()
set(sr 0)
set(rr 0)
if(err MATCHES "([0-9]+) shift/reduce conflict")
  set(sr ${CMAKE_MATCH_1})
endif()
if(err MATCHES "([0-9]+) reduce/reduce conflict")
  set(rr ${CMAKE_MATCH_1})
endif()
file(WRITE ${COUNTS} "// Conflict counts reported by bison for query.y.\n#pragma once\n#define QRY_BISON_SR ${sr}\n#define QRY_BISON_RR ${rr}\n")
