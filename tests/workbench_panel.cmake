# The workbench's panel, headless: the screenshot tour end to end.
find_package(PNG REQUIRED)
add_executable(workbench_panel_check ${CMAKE_CURRENT_SOURCE_DIR}/workbench/PanelShotCheck.cpp
                                     ${PROJECT_SOURCE_DIR}/apps/workbench/PngImage.cpp)
target_include_directories(workbench_panel_check PRIVATE ${PROJECT_SOURCE_DIR}/apps/workbench)
target_link_libraries(workbench_panel_check PRIVATE PNG::PNG)
nimbrel_warnings(workbench_panel_check)

add_test(NAME workbench.panel_screenshots
    COMMAND ${CMAKE_COMMAND} -DWORKBENCH=$<TARGET_FILE:nimbrel-workbench>
            -DCHECK=$<TARGET_FILE:workbench_panel_check> -DOUT=${CMAKE_CURRENT_BINARY_DIR}/workbench_panel
            -P ${CMAKE_CURRENT_SOURCE_DIR}/workbench/CheckPanelScreenshots.cmake)
# The preview renders on threads of its own: also run under ThreadSanitizer.
set_tests_properties(workbench.panel_screenshots PROPERTIES LABELS "unit;threads" TIMEOUT 180)
