# The workbench's demo, end to end, on a tiny frame size.
find_package(PNG REQUIRED)
find_package(GIF REQUIRED)
add_executable(workbench_demo_check ${CMAKE_CURRENT_SOURCE_DIR}/workbench/DemoCheck.cpp
                                    ${PROJECT_SOURCE_DIR}/apps/workbench/PngImage.cpp
                                    ${PROJECT_SOURCE_DIR}/apps/workbench/GifImage.cpp)
target_include_directories(workbench_demo_check PRIVATE ${PROJECT_SOURCE_DIR}/apps/workbench)
target_link_libraries(workbench_demo_check PRIVATE PNG::PNG GIF::GIF)
nimbrel_warnings(workbench_demo_check)

add_test(NAME workbench.demo
    COMMAND ${CMAKE_COMMAND} -DWORKBENCH=$<TARGET_FILE:nimbrel-workbench>
            -DCHECK=$<TARGET_FILE:workbench_demo_check> -DOUT=${CMAKE_CURRENT_BINARY_DIR}/workbench_demo
            -P ${CMAKE_CURRENT_SOURCE_DIR}/workbench/CheckDemo.cmake)
set_tests_properties(workbench.demo PROPERTIES LABELS "unit")

# The same pictures from 1 and 4 render threads (also run under ThreadSanitizer).
add_test(NAME workbench.demo_threads
    COMMAND ${CMAKE_COMMAND} -DWORKBENCH=$<TARGET_FILE:nimbrel-workbench>
            -DOUT=${CMAKE_CURRENT_BINARY_DIR}/workbench_demo_threads
            -P ${CMAKE_CURRENT_SOURCE_DIR}/workbench/CheckDemoThreads.cmake)
set_tests_properties(workbench.demo_threads PROPERTIES LABELS "unit;threads")

# Frames rendered by two runs (--first/--frames) are the bytes one run writes.
add_test(NAME workbench.demo_split
    COMMAND ${CMAKE_COMMAND} -DWORKBENCH=$<TARGET_FILE:nimbrel-workbench>
            -DCHECK=$<TARGET_FILE:workbench_demo_check> -DOUT=${CMAKE_CURRENT_BINARY_DIR}/workbench_demo_split
            -P ${CMAKE_CURRENT_SOURCE_DIR}/workbench/CheckDemoSplit.cmake)
set_tests_properties(workbench.demo_split PROPERTIES LABELS "unit")

# The GIF writer is the workbench's own code, tested on its own.
target_sources(workbench_gif_test PRIVATE ${PROJECT_SOURCE_DIR}/apps/workbench/GifImage.cpp
                                          ${PROJECT_SOURCE_DIR}/apps/workbench/PngImage.cpp)
target_include_directories(workbench_gif_test PRIVATE ${PROJECT_SOURCE_DIR}/apps/workbench)
target_link_libraries(workbench_gif_test PRIVATE PNG::PNG GIF::GIF)
