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

# The tour on the smallest screen the panel supports and on a laptop's: every
# window it opens (editors, picker, dialogs, the file dialog) lies on the screen.
foreach(size 800x600 1366x768)
    add_test(NAME workbench.panel_tour_${size}
        COMMAND nimbrel-workbench panel --size ${size} --screenshot ${CMAKE_CURRENT_BINARY_DIR}/workbench_panel_${size})
    set_tests_properties(workbench.panel_tour_${size} PROPERTIES LABELS "unit" TIMEOUT 180)
endforeach()

# The preview's renderer on its own, with the workbench's scene, tracer and
# session (threads: also run under ThreadSanitizer).
add_executable(preview_thread_test ${CMAKE_CURRENT_SOURCE_DIR}/workbench/preview_thread_test.cpp
    ${PROJECT_SOURCE_DIR}/apps/workbench/PreviewRenderer.cpp ${PROJECT_SOURCE_DIR}/apps/workbench/DemoScene.cpp
    ${PROJECT_SOURCE_DIR}/apps/workbench/RayTracer.cpp ${PROJECT_SOURCE_DIR}/apps/workbench/Composite.cpp
    ${PROJECT_SOURCE_DIR}/apps/workbench/DemoSession.cpp ${PROJECT_SOURCE_DIR}/apps/workbench/Module.cpp)
target_include_directories(preview_thread_test PRIVATE ${PROJECT_SOURCE_DIR}/apps/workbench)
target_compile_definitions(preview_thread_test PRIVATE
    $<TARGET_PROPERTY:nimbrel-workbench,COMPILE_DEFINITIONS>)
target_link_libraries(preview_thread_test PRIVATE NimbrelHost NimbrelPlatform GTest::gtest_main Threads::Threads
                      ${CMAKE_DL_LIBS})
add_dependencies(preview_thread_test NimbrelControls NimbrelDemoClient)
nimbrel_warnings(preview_thread_test)
gtest_discover_tests(preview_thread_test DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "threads" TIMEOUT 300)

# The panel in a real (virtual) display, driven with xdotool: only with the
# interactive backend built and xvfb-run and xdotool at hand.
find_program(NIMBREL_XVFB_RUN xvfb-run)
find_program(NIMBREL_XDOTOOL xdotool)
if(TARGET NimbrelDesktop AND NIMBREL_XVFB_RUN AND NIMBREL_XDOTOOL)
    foreach(mode drag copy-paste)
        add_test(NAME workbench.panel_xvfb_${mode}
            COMMAND ${NIMBREL_XVFB_RUN} -a -s "-screen 0 1600x1000x24"
                    ${CMAKE_CURRENT_SOURCE_DIR}/workbench/panel_xvfb.sh ${mode} $<TARGET_FILE:nimbrel-workbench>
                    ${CMAKE_CURRENT_BINARY_DIR}/workbench_panel_xvfb_${mode})
        # SDL and X keep allocations to the end of the process: leak reports
        # are off for these two tests only (ASan still checks everything else).
        set_tests_properties(workbench.panel_xvfb_${mode} PROPERTIES LABELS "unit" TIMEOUT 90
            ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
    endforeach()
    # The screen fits the display (a laptop's, a small one and a large one)
    # and follows the window when it is resized.
    foreach(size 1280x800 1366x768 1920x1080)
        string(REPLACE "x" ";" dimensions ${size})
        add_test(NAME workbench.panel_xvfb_fit_${size}
            COMMAND ${NIMBREL_XVFB_RUN} -a -s "-screen 0 ${size}x24"
                    ${CMAKE_CURRENT_SOURCE_DIR}/workbench/panel_xvfb.sh fit $<TARGET_FILE:nimbrel-workbench>
                    ${CMAKE_CURRENT_BINARY_DIR}/workbench_panel_xvfb_fit_${size} ${dimensions})
        set_tests_properties(workbench.panel_xvfb_fit_${size} PROPERTIES LABELS "unit" TIMEOUT 90
            ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
    endforeach()
    # The render thread wakes the interactive loop: also run under ThreadSanitizer.
    set_tests_properties(workbench.panel_xvfb_drag PROPERTIES LABELS "unit;threads")
endif()

# The client's panel driven headless, loaded from the client plug-in as the workbench loads it.
add_executable(demopanel_test ${CMAKE_CURRENT_SOURCE_DIR}/workbench/demopanel_test.cpp
    ${PROJECT_SOURCE_DIR}/apps/workbench/DemoSession.cpp ${PROJECT_SOURCE_DIR}/apps/workbench/Module.cpp)
target_include_directories(demopanel_test PRIVATE ${PROJECT_SOURCE_DIR}/apps/workbench)
target_compile_definitions(demopanel_test PRIVATE
    $<TARGET_PROPERTY:nimbrel-workbench,COMPILE_DEFINITIONS> NIMBREL_BINARY_DIR="${CMAKE_BINARY_DIR}")
target_link_libraries(demopanel_test PRIVATE NimbrelHost NimbrelPlatform GTest::gtest_main ${CMAKE_DL_LIBS})
add_dependencies(demopanel_test NimbrelControls NimbrelDemoClient)
nimbrel_warnings(demopanel_test)
gtest_discover_tests(demopanel_test DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "unit" TIMEOUT 300)
