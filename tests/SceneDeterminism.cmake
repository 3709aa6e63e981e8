# Runs the scene tool twice and compares the files.
foreach(run a b)
  execute_process(COMMAND ${TOOL} --out ${DIR}/scene_${run}.fbx RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "build_scene failed (${rc})")
  endif()
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DIR}/scene_a.fbx ${DIR}/scene_b.fbx
                RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "two runs of build_scene wrote different bytes")
endif()
