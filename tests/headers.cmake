# Every header of the module compiles on its own, so each one includes what it
# uses: one translation unit per header, built with the test suite.
file(GLOB_RECURSE NIMBREL_AFC_HEADERS CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/Afc ${PROJECT_SOURCE_DIR}/Afc/*.h)
set(NIMBREL_HEADER_UNITS "")
foreach(header IN LISTS NIMBREL_AFC_HEADERS)
    string(MAKE_C_IDENTIFIER ${header} stem)
    set(unit ${CMAKE_CURRENT_BINARY_DIR}/headers/${stem}.cpp)
    file(CONFIGURE OUTPUT ${unit} CONTENT "#include \"${header}\"\n")
    list(APPEND NIMBREL_HEADER_UNITS ${unit})
endforeach()
add_library(afc_header_check OBJECT ${NIMBREL_HEADER_UNITS})
target_link_libraries(afc_header_check PRIVATE afc_objects)
nimbrel_warnings(afc_header_check)
