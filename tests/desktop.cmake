# The interactive backend's tests (tests/desktop/): headless on SDL's dummy
# driver, and driven by xdotool on an Xvfb display. SDL and the X libraries
# keep allocations until the process ends, so these tests run without the
# leak checker (the rest of AddressSanitizer stays on).
find_package(SDL2 CONFIG QUIET) # its imported target is seen only where it was found
if(NOT TARGET NimbrelDesktop OR NOT TARGET SDL2::SDL2)
    return()
endif()

function(nimbrel_add_desktop_test source)
    get_filename_component(name ${source} NAME_WE)
    add_executable(${name} ${source})
    nimbrel_warnings(${name})
    target_compile_definitions(${name} PRIVATE NIMBREL_BINARY_DIR="${CMAKE_BINARY_DIR}")
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/desktop)
    target_link_libraries(${name} PRIVATE NimbrelDesktop NimbrelHost NimbrelPlatform SDL2::SDL2 GTest::gtest_main)
endfunction()

file(GLOB NIMBREL_DESKTOP_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/desktop/*_test.cpp)
foreach(source IN LISTS NIMBREL_DESKTOP_TESTS)
    nimbrel_add_desktop_test(${source})
    get_filename_component(name ${source} NAME_WE)
    if(name MATCHES "xdotool")
        continue() # needs a display: registered below
    endif()
    set(labels unit)
    if(name MATCHES "thread")
        set(labels threads)
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${labels}" TIMEOUT 120 ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endforeach()

# Acting as the user on a real X display: a private Xvfb server per run. It
# must not reset when its last client goes (between two tests), or the next
# test finds no display for a moment.
find_program(NIMBREL_XVFB_RUN xvfb-run)
find_program(NIMBREL_XDOTOOL xdotool)
if(TARGET desktop_xdotool_test AND NIMBREL_XVFB_RUN AND NIMBREL_XDOTOOL)
    add_test(NAME desktop.xdotool
        COMMAND ${NIMBREL_XVFB_RUN} -a -s "-screen 0 1280x1024x24 -noreset" $<TARGET_FILE:desktop_xdotool_test>)
    set_tests_properties(desktop.xdotool PROPERTIES LABELS "unit" TIMEOUT 120
        ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0;SDL_VIDEODRIVER=x11;NIMBREL_XDOTOOL=${NIMBREL_XDOTOOL}")
endif()
