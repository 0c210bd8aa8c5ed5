# cmake -DWORKBENCH=... -DCHECK=... -DOUT=... -P CheckDemoSplit.cmake
# A render farm's split: frames 0-2 and 3-7 rendered by two runs write the
# same frame files, byte for byte, as one run of frames 0-7. The particles
# replay from frame 0 in every run, so where a run starts must not matter.
set(args --size 64x48 --threads 2)
set(frames 8)
file(REMOVE_RECURSE ${OUT})

function(run_demo dir)
    execute_process(COMMAND ${WORKBENCH} demo --out ${dir} ${args} ${ARGN}
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "demo ${ARGN} failed (${result}):\n${out}\n${err}")
    endif()
    set(last_output "${out}" PARENT_SCOPE)
endfunction()

run_demo(${OUT}/whole --frames ${frames})
run_demo(${OUT}/split --first 0 --frames 3)
run_demo(${OUT}/split --first 3 --frames 5)
# The second part says which frames it wrote and checks its own last frame.
foreach(expected "frame_003.png .. frame_007.png" "renders frame 7 identically")
    string(FIND "${last_output}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the second part's summary lacks \"${expected}\":\n${last_output}")
    endif()
endforeach()

foreach(f RANGE 0 7)
    set(name frame_00${f}.png)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/whole/${name} ${OUT}/split/${name}
                    RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
        message(FATAL_ERROR "${name} of the split run differs from the one of the whole run")
    endif()
endforeach()
if(EXISTS ${OUT}/split/frame_008.png OR EXISTS ${OUT}/whole/frame_008.png)
    message(FATAL_ERROR "a run wrote a frame past the ones it was asked for")
endif()

# Each run's GIF and contact sheet hold the frames that run rendered.
execute_process(COMMAND ${CHECK} 64 48 0 ${frames} ${OUT}/whole RESULT_VARIABLE result OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "whole run:\n${out}${err}")
endif()
execute_process(COMMAND ${CHECK} 64 48 3 5 ${OUT}/split RESULT_VARIABLE result OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "second part of the split run:\n${out}${err}")
endif()

# A range past the last frame is refused with a message, and nothing is written.
execute_process(COMMAND ${WORKBENCH} demo --out ${OUT}/bad --first 9990 --frames 20 RESULT_VARIABLE result
                OUTPUT_QUIET ERROR_VARIABLE err)
if(result EQUAL 0 OR err STREQUAL "" OR EXISTS ${OUT}/bad)
    message(FATAL_ERROR "a range past the last frame must fail with a message and write nothing")
endif()
