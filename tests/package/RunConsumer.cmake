# Builds and runs the consumer against an installed copy of the package
# (KTRAN_MODE=install) or against the source tree (KTRAN_MODE=subproject).
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
  endif()
  set(LAST_OUTPUT "${out}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${KTRAN_WORK_DIR})
set(consumer_build ${KTRAN_WORK_DIR}/consumer)

if(KTRAN_MODE STREQUAL "install")
  set(prefix ${KTRAN_WORK_DIR}/prefix)
  run(${CMAKE_COMMAND} --install ${KTRAN_BUILD_DIR} --prefix ${prefix})
  run(${CMAKE_COMMAND} -S ${KTRAN_CONSUMER_DIR} -B ${consumer_build}
      -DCMAKE_PREFIX_PATH=${prefix} ${KTRAN_FLAGS})
else()
  run(${CMAKE_COMMAND} -S ${KTRAN_CONSUMER_DIR} -B ${consumer_build}
      -DKTRANDB_SOURCE_DIR=${KTRAN_SOURCE_DIR} ${KTRAN_FLAGS})
endif()
run(${CMAKE_COMMAND} --build ${consumer_build} -j 4)
run(${consumer_build}/consumer)
if(NOT LAST_OUTPUT STREQUAL "paired\n")
  message(FATAL_ERROR "unexpected consumer output: '${LAST_OUTPUT}'")
endif()
