# cmake -DWORKBENCH=... -DOUT=... -P CheckDemoThreads.cmake
# The render threads share the module's one ray accelerator; the pictures
# must not depend on how many of them there are.
set(args --frames 2 --size 48x36)
file(REMOVE_RECURSE ${OUT})
foreach(threads 1 4)
    execute_process(COMMAND ${WORKBENCH} demo --out ${OUT}/t${threads} ${args} --threads ${threads}
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "demo with ${threads} threads failed (${result}):\n${out}\n${err}")
    endif()
    string(FIND "${err}" "WARNING: ThreadSanitizer" race)
    if(NOT race EQUAL -1)
        message(FATAL_ERROR "demo with ${threads} threads:\n${err}")
    endif()
endforeach()
foreach(name frame_000.png frame_001.png contact_sheet.png)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/t1/${name} ${OUT}/t4/${name}
                    RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
        message(FATAL_ERROR "${name} differs between 1 and 4 render threads")
    endif()
endforeach()
