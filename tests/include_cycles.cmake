# The module's includes point one way: no unit (header and source together)
# reaches a file that includes it back.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
add_test(NAME include.cycles
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check-include-cycles ${PROJECT_SOURCE_DIR}/Afc)
set_tests_properties(include.cycles PROPERTIES LABELS "unit")
