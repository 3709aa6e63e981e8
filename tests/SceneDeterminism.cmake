# Runs the scene tool twice and compares the scene files and the plans.
foreach(run a b)
  execute_process(COMMAND ${TOOL} --out ${DIR}/scene_${run}.fbx --plan ${DIR}/plan_${run}.png
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "build_scene failed (${rc})")
  endif()
endforeach()
foreach(kind scene.fbx plan.png)
  string(REPLACE "." "_a." first ${kind})
  string(REPLACE "." "_b." second ${kind})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${DIR}/${first} ${DIR}/${second}
                  RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "two runs of build_scene wrote different bytes for ${kind}")
  endif()
endforeach()
