nimbrel_add_fuzzer(fuzz_gradfile SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_gradfile.cpp LIBS NimbrelControls)
