# Runs the head tool twice and compares the volumes and the transfer functions.
foreach(run a b)
  execute_process(COMMAND ${TOOL} --volume ${DIR}/head_${run}.dat --transfer ${DIR}/transfer_${run}.png
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "make_head failed (${rc})")
  endif()
endforeach()
foreach(kind head.dat transfer.png)
  string(REPLACE "." "_a." first ${kind})
  string(REPLACE "." "_b." second ${kind})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DIR}/${first} ${DIR}/${second}
                  RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "two runs of make_head wrote different bytes for ${kind}")
  endif()
endforeach()
