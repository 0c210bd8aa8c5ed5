# The workbench opens the built module with dlopen and lists its six classes.
add_test(NAME workbench.info
    COMMAND ${CMAKE_COMMAND} -DWORKBENCH=$<TARGET_FILE:nimbrel-workbench> -DMODULE=$<TARGET_FILE:NimbrelControls>
            -P ${CMAKE_CURRENT_SOURCE_DIR}/workbench/CheckInfo.cmake)
set_tests_properties(workbench.info PROPERTIES LABELS "unit")
