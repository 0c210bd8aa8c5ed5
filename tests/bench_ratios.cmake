# The benchmark summary's arithmetic: a threaded entry's speed-up.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
add_test(NAME scripts.bench_ratios
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/bench_ratios_test.py)
set_tests_properties(scripts.bench_ratios PROPERTIES LABELS "unit")
