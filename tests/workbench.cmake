# The workbench opens the built module with dlopen and lists its six classes.
add_test(NAME workbench.info
    COMMAND ${CMAKE_COMMAND} -DWORKBENCH=$<TARGET_FILE:nimbrel-workbench> -DMODULE=$<TARGET_FILE:NimbrelControls>
            -P ${CMAKE_CURRENT_SOURCE_DIR}/workbench/CheckInfo.cmake)
set_tests_properties(workbench.info PROPERTIES LABELS "unit")

# `scene` on what is not a scene file fails with the reader's reason, without
# aborting or hanging.
add_test(NAME workbench.scene_errors
    COMMAND ${CMAKE_COMMAND} -DWORKBENCH=$<TARGET_FILE:nimbrel-workbench> -DSCRATCH=${CMAKE_CURRENT_BINARY_DIR}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/workbench/CheckSceneErrors.cmake)
set_tests_properties(workbench.scene_errors PROPERTIES LABELS "unit" TIMEOUT 60)
