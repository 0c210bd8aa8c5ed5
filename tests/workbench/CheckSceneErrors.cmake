# cmake -DWORKBENCH=... -DSCRATCH=... -P CheckSceneErrors.cmake
file(WRITE ${SCRATCH}/not-a-scene.nbsc "NBSC")
foreach(case
        "/tmp|is a directory"
        "/dev/zero|is a character device"
        "${SCRATCH}/not-a-scene.nbsc|truncated"
        "${SCRATCH}/missing.nbsc|cannot open")
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 path)
    list(GET parts 1 reason)
    execute_process(COMMAND ${WORKBENCH} scene ${path} RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err
                    TIMEOUT 20)
    if(NOT result EQUAL 1)
        message(FATAL_ERROR "scene ${path}: exit ${result}, expected 1:\n${err}")
    endif()
    string(FIND "${err}" "${reason}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "scene ${path}: no \"${reason}\" in:\n${err}")
    endif()
endforeach()
