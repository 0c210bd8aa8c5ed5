# One source, two targets: the curve's and the gradient's presets.
nimbrel_add_fuzzer(fuzz_curve_ini SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_ini.cpp LIBS NimbrelControls)
target_compile_definitions(fuzz_curve_ini PRIVATE NIMBREL_FUZZ_CONTROL=AFCCtl)
nimbrel_add_fuzzer(fuzz_grad_ini SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_ini.cpp LIBS NimbrelControls)
target_compile_definitions(fuzz_grad_ini PRIVATE NIMBREL_FUZZ_CONTROL=GradCtl)
