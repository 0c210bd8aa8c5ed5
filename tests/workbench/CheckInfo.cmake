# cmake -DWORKBENCH=... -DMODULE=... -P CheckInfo.cmake
execute_process(COMMAND ${WORKBENCH} info RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "info failed (${result}): ${err}")
endif()
foreach(expected
        "description  Nimbrel Custom Controls"
        "version      0x0FA00800"
        "classes      6"
        "0     AFCKnot            0x14E64403, 0x2F8B19C6   0x00000100   NBUtil"
        "1     AFC Control        0x4DDC1551, 0x118452EB   0x00000100   NBUtil"
        "2     Key                0x5C8727A8, 0x72577043   0x00000100   NBUtil"
        "3     Gradient Control   0x4096218C, 0x1BB8133C   0x00000100   NBUtil"
        "4     VozazEvu           0x5C372AB9, 0x26C24E2C   0x00000100   Nimbrel"
        "5     AFC Controller     0x7BB368DB, 0x37A056C6   0x00000100   NBUtil")
    string(FIND "${out}" "${expected}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "missing \"${expected}\" in:\n${out}")
    endif()
endforeach()

# An explicit module path is used as given; a missing module is an error.
execute_process(COMMAND ${WORKBENCH} --module ${MODULE} info RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "info --module ${MODULE} failed")
endif()
execute_process(COMMAND ${WORKBENCH} --module ${MODULE}.missing info RESULT_VARIABLE result OUTPUT_QUIET
                ERROR_VARIABLE err)
if(result EQUAL 0 OR err STREQUAL "")
    message(FATAL_ERROR "a missing module must fail with a message")
endif()
