# cmake -DWORKBENCH=... -DCHECK=... -DOUT=... -P CheckDemo.cmake
# A tiny demo, run twice: the files are there, decode as PNG of the right
# size, the animated GIF holds every frame, the reload check passed, the scene
# file loads again, and both runs give the same pictures.
set(width 64)
set(height 48)
set(frames 3)
file(REMOVE_RECURSE ${OUT})
foreach(run a b)
    execute_process(COMMAND ${WORKBENCH} demo --out ${OUT}/${run} --frames ${frames} --size ${width}x${height}
                            --threads 2
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "demo run ${run} failed (${result}):\n${out}\n${err}")
    endif()
    string(FIND "${out}" "reload check  passed" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "demo run ${run} did not pass its reload check:\n${out}")
    endif()
endforeach()

foreach(name contact_sheet.png demo.gif demo.nbsc presets.ini colour.vrd)
    if(NOT EXISTS ${OUT}/a/${name})
        message(FATAL_ERROR "the demo did not write ${name}")
    endif()
endforeach()
file(READ ${OUT}/a/presets.ini presets)
foreach(section "[Size Curve]" "[Opacity Curve]" "[Colour Gradient]")
    string(FIND "${presets}" "${section}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "presets.ini lacks ${section}:\n${presets}")
    endif()
endforeach()

execute_process(COMMAND ${CHECK} ${width} ${height} 0 ${frames} ${OUT}/a ${OUT}/b RESULT_VARIABLE result
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "image check failed:\n${out}${err}")
endif()

execute_process(COMMAND ${WORKBENCH} scene ${OUT}/a/demo.nbsc RESULT_VARIABLE result OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the scene file does not load again (${result}): ${err}")
endif()
foreach(expected "2 roots" "Demo Emitter" "AFC Control" "Gradient Control" "AFC Controller" "Node")
    string(FIND "${out}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the reloaded scene lacks \"${expected}\":\n${out}")
    endif()
endforeach()

# Bad arguments are refused with a message, and nothing is written.
execute_process(COMMAND ${WORKBENCH} demo --out ${OUT}/bad --size 12x9000 RESULT_VARIABLE result
                OUTPUT_QUIET ERROR_VARIABLE err)
if(result EQUAL 0 OR err STREQUAL "" OR EXISTS ${OUT}/bad)
    message(FATAL_ERROR "a bad --size must fail with a message and write nothing")
endif()
