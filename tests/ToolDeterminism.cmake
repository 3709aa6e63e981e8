# Runs a content tool twice and compares the two files each run writes.
# TOOL writes FILE1 through option OPTION1 and FILE2 through OPTION2; each run
# puts _a or _b before the files' extensions, in DIR.
foreach(run a b)
  string(REPLACE "." "_${run}." first ${FILE1})
  string(REPLACE "." "_${run}." second ${FILE2})
  execute_process(COMMAND ${TOOL} ${OPTION1} ${DIR}/${first} ${OPTION2} ${DIR}/${second}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TOOL} failed (${rc})")
  endif()
endforeach()
foreach(kind ${FILE1} ${FILE2})
  string(REPLACE "." "_a." first ${kind})
  string(REPLACE "." "_b." second ${kind})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DIR}/${first} ${DIR}/${second}
                  RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "two runs of ${TOOL} wrote different bytes for ${kind}")
  endif()
endforeach()
