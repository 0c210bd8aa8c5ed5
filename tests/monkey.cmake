# The random-input run over the workbench's panel (tests/monkey/): headless on
# the interactive backend, so only where it is built.
find_package(SDL2 CONFIG QUIET)
if(NOT TARGET NimbrelDesktop OR NOT TARGET SDL2::SDL2)
    return()
endif()
set(NIMBREL_WORKBENCH_DIR ${PROJECT_SOURCE_DIR}/apps/workbench)
add_executable(nimbrel-monkey
    ${CMAKE_CURRENT_SOURCE_DIR}/monkey/Monkey.cpp ${CMAKE_CURRENT_SOURCE_DIR}/monkey/MonkeyInput.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/monkey/ModelCheck.cpp
    ${NIMBREL_WORKBENCH_DIR}/PanelApp.cpp ${NIMBREL_WORKBENCH_DIR}/PreviewWindow.cpp
    ${NIMBREL_WORKBENCH_DIR}/PreviewRenderer.cpp ${NIMBREL_WORKBENCH_DIR}/DemoScene.cpp
    ${NIMBREL_WORKBENCH_DIR}/RayTracer.cpp ${NIMBREL_WORKBENCH_DIR}/Composite.cpp
    ${NIMBREL_WORKBENCH_DIR}/DemoSession.cpp ${NIMBREL_WORKBENCH_DIR}/Module.cpp
    ${NIMBREL_WORKBENCH_DIR}/CommandOptions.cpp)
target_include_directories(nimbrel-monkey PRIVATE ${NIMBREL_WORKBENCH_DIR})
target_compile_definitions(nimbrel-monkey PRIVATE $<TARGET_PROPERTY:nimbrel-workbench,COMPILE_DEFINITIONS>)
# The model checks call the module's public interface, as a client does; the
# panel loads the same module (by its soname) and the demo client with dlopen.
target_link_libraries(nimbrel-monkey PRIVATE NimbrelControls NimbrelDesktop NimbrelHost NimbrelPlatform SDL2::SDL2
                      Threads::Threads ${CMAKE_DL_LIBS})
add_dependencies(nimbrel-monkey NimbrelDemoClient)
nimbrel_warnings(nimbrel-monkey)

# A short run with a fixed seed in the suite; `make monkey` runs longer.
add_test(NAME workbench.monkey COMMAND nimbrel-monkey --seconds 20 --seed 1)
set_tests_properties(workbench.monkey PROPERTIES LABELS "unit" TIMEOUT 300
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
