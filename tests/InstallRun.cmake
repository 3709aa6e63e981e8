# Installs the build into DIR/prefix and runs the installed program from
# DIR/elsewhere (which holds nothing): it must find its data, play a few
# frames and say nothing on stderr.
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR}/elsewhere)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${DIR}/prefix
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc})")
endif()
foreach(needed bin/morrowlight share/morrowlight/config.xml share/morrowlight/effects
               share/morrowlight/media/fbx/demoscene.fbx)
  if(NOT EXISTS ${DIR}/prefix/${needed})
    message(FATAL_ERROR "the install lacks ${needed}")
  endif()
endforeach()
execute_process(COMMAND ${DIR}/prefix/bin/morrowlight --headless --frames 6 --size 64x36
                        --screenshot shot.png
                WORKING_DIRECTORY ${DIR}/elsewhere
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "the installed program failed (${rc}): ${err}")
endif()
if(NOT EXISTS ${DIR}/elsewhere/shot.png)
  message(FATAL_ERROR "the screenshot did not land in the working directory")
endif()
file(REMOVE_RECURSE ${DIR})
