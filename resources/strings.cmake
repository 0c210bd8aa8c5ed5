# The string table: strings.txt becomes StringTable.cpp (a ResourceString
# array) inside the module, and StringIds.h (the ids by name) for the module's
# sources.
set(NIMBREL_STRING_TABLE_CPP ${CMAKE_CURRENT_BINARY_DIR}/StringTable.cpp)
set(NIMBREL_STRING_IDS_H ${CMAKE_CURRENT_BINARY_DIR}/StringIds.h)
add_custom_command(
    OUTPUT ${NIMBREL_STRING_TABLE_CPP} ${NIMBREL_STRING_IDS_H}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_SOURCE_DIR}/strings.txt -DOUTPUT=${NIMBREL_STRING_TABLE_CPP}
            -DIDS_OUTPUT=${NIMBREL_STRING_IDS_H} -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/GenerateStringTable.cmake
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/strings.txt ${CMAKE_CURRENT_SOURCE_DIR}/tools/GenerateStringTable.cmake
    COMMENT "Generating the string table"
    VERBATIM)
target_sources(nimbrel_resources PRIVATE ${NIMBREL_STRING_TABLE_CPP} ${NIMBREL_STRING_IDS_H})
target_include_directories(nimbrel_resources PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_BINARY_DIR}>)
