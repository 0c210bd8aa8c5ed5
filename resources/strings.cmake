# The string table: strings.txt becomes StringTable.cpp (a ResourceString
# array) inside the module.
set(NIMBREL_STRING_TABLE_CPP ${CMAKE_CURRENT_BINARY_DIR}/StringTable.cpp)
add_custom_command(
    OUTPUT ${NIMBREL_STRING_TABLE_CPP}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_SOURCE_DIR}/strings.txt -DOUTPUT=${NIMBREL_STRING_TABLE_CPP}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/GenerateStringTable.cmake
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/strings.txt ${CMAKE_CURRENT_SOURCE_DIR}/tools/GenerateStringTable.cmake
    COMMENT "Generating the string table"
    VERBATIM)
target_sources(nimbrel_resources PRIVATE ${NIMBREL_STRING_TABLE_CPP})
