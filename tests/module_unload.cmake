# The module opened and closed at run time. The test itself must not link the
# module (closing it would then not unload it): a small plug-in of the test
# links it and fills the clipboards through its operations.
find_package(Threads REQUIRED)
add_library(nimbrel_clipboard_filler MODULE ${CMAKE_CURRENT_SOURCE_DIR}/unload/ClipboardFiller.cpp)
target_link_libraries(nimbrel_clipboard_filler PRIVATE NimbrelControls)
nimbrel_warnings(nimbrel_clipboard_filler)

add_executable(module_unload_thread_test ${CMAKE_CURRENT_SOURCE_DIR}/unload/module_unload_thread_test.cpp)
nimbrel_warnings(module_unload_thread_test)
target_include_directories(module_unload_thread_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(module_unload_thread_test PRIVATE
    NIMBREL_CLIPBOARD_FILLER="$<TARGET_FILE:nimbrel_clipboard_filler>"
    NIMBREL_MODULE_FILE="$<TARGET_FILE:NimbrelControls>")
target_link_libraries(module_unload_thread_test PRIVATE NimbrelHost NimbrelPlatform GTest::gtest_main
    Threads::Threads ${CMAKE_DL_LIBS})
add_dependencies(module_unload_thread_test nimbrel_clipboard_filler NimbrelControls)
gtest_discover_tests(module_unload_thread_test DISCOVERY_TIMEOUT 60 PROPERTIES LABELS threads TIMEOUT 600)
