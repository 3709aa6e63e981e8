# Runs the music tool twice on a short piece and compares the files.
foreach(run a b)
  execute_process(COMMAND ${TOOL} --seconds 6 --out ${DIR}/music_${run}.ogg RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "compose_music failed (${rc})")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DIR}/music_a.ogg ${DIR}/music_b.ogg
                RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "two runs of compose_music wrote different bytes")
endif()
