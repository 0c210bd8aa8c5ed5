# cmake -DINPUT=strings.txt -DOUTPUT=StringTable.cpp -DIDS_OUTPUT=StringIds.h
#       -P GenerateStringTable.cmake
#
# Input: one entry per line, "id<TAB>name<TAB>text"; lines starting with '#'
# and empty lines are skipped. The name (capitals, digits and '_', starting
# with "IDS_") becomes the entry's enumerator in StringIds.h, so that the
# module's code names its strings instead of writing their numbers; ids and
# names are each used once. In the text, \t, \n and \\ stand for a tab, a newline and
# a backslash; any other backslash is an error. The file is read as bytes
# (hex), so that no character of a text has a meaning to CMake.
cmake_policy(VERSION 3.25)
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)

set(entries "")
set(enumerators "")
set(seenIds "")
set(seenNames "")
set(lineNumber 1)
set(position 0)
while(position LESS hexLength)
    # Collect one line as a list of byte values.
    set(line "")
    while(position LESS hexLength)
        string(SUBSTRING "${hex}" ${position} 2 byte)
        math(EXPR position "${position} + 2")
        if(byte STREQUAL "0a")
            break()
        endif()
        if(NOT byte STREQUAL "0d")
            list(APPEND line ${byte})
        endif()
    endwhile()
    list(LENGTH line lineLength)
    if(lineLength GREATER 0)
        list(GET line 0 first)
        if(NOT first STREQUAL "23") # '#'
            # Digits up to the tab.
            set(id "")
            set(index 0)
            set(sawTab FALSE)
            while(index LESS lineLength)
                list(GET line ${index} byte)
                math(EXPR index "${index} + 1")
                if(byte STREQUAL "09")
                    set(sawTab TRUE)
                    break()
                endif()
                math(EXPR value "0x${byte}")
                if(value LESS 48 OR value GREATER 57)
                    message(FATAL_ERROR "${INPUT}:${lineNumber}: the id must be decimal digits")
                endif()
                math(EXPR digit "${value} - 48")
                string(APPEND id "${digit}")
            endwhile()
            if(NOT sawTab OR id STREQUAL "")
                message(FATAL_ERROR "${INPUT}:${lineNumber}: expected id<TAB>name<TAB>text")
            endif()
            # The name up to the next tab: A-Z, 0-9 and '_'.
            set(name "")
            set(sawTab FALSE)
            while(index LESS lineLength)
                list(GET line ${index} byte)
                math(EXPR index "${index} + 1")
                if(byte STREQUAL "09")
                    set(sawTab TRUE)
                    break()
                endif()
                math(EXPR value "0x${byte}")
                if(NOT ((value GREATER_EQUAL 65 AND value LESS_EQUAL 90) OR (value GREATER_EQUAL 48 AND value LESS_EQUAL 57)
                        OR value EQUAL 95))
                    message(FATAL_ERROR "${INPUT}:${lineNumber}: a name is made of A-Z, 0-9 and '_'")
                endif()
                string(ASCII ${value} character)
                string(APPEND name "${character}")
            endwhile()
            if(NOT sawTab OR NOT name MATCHES "^IDS_")
                message(FATAL_ERROR "${INPUT}:${lineNumber}: expected id<TAB>name<TAB>text, the name starting with IDS_")
            endif()
            # Leading zeros would let one id pass under two spellings.
            math(EXPR id "${id}")
            if(id IN_LIST seenIds)
                message(FATAL_ERROR "${INPUT}:${lineNumber}: id ${id} is used twice")
            endif()
            if(name IN_LIST seenNames)
                message(FATAL_ERROR "${INPUT}:${lineNumber}: name ${name} is used twice")
            endif()
            list(APPEND seenIds ${id})
            list(APPEND seenNames ${name})
            string(APPEND enumerators "    ${name} = ${id},\n")
            # The text, every byte as an octal escape.
            set(text "")
            while(index LESS lineLength)
                list(GET line ${index} byte)
                math(EXPR index "${index} + 1")
                if(byte STREQUAL "5c") # backslash
                    if(NOT index LESS lineLength)
                        message(FATAL_ERROR "${INPUT}:${lineNumber}: backslash at the end of a line")
                    endif()
                    list(GET line ${index} escaped)
                    math(EXPR index "${index} + 1")
                    if(escaped STREQUAL "74")
                        set(byte "09")
                    elseif(escaped STREQUAL "6e")
                        set(byte "0a")
                    elseif(escaped STREQUAL "5c")
                        set(byte "5c")
                    else()
                        message(FATAL_ERROR "${INPUT}:${lineNumber}: unknown escape")
                    endif()
                endif()
                math(EXPR value "0x${byte}" OUTPUT_FORMAT DECIMAL)
                math(EXPR d0 "${value} / 64")
                math(EXPR d1 "(${value} / 8) % 8")
                math(EXPR d2 "${value} % 8")
                string(APPEND text "\\${d0}${d1}${d2}")
            endwhile()
            string(APPEND entries "    {${id}u, \"${text}\"},\n")
        endif()
    endif()
    math(EXPR lineNumber "${lineNumber} + 1")
endwhile()

set(content "// Generated from strings.txt by GenerateStringTable.cmake; do not edit.
#include \"StringTable.h\"

const ResourceString nimbrelStringTable[] = {
${entries}};
const int nimbrelStringTableCount = int(sizeof nimbrelStringTable / sizeof nimbrelStringTable[0]);
")
set(idsContent "// Generated from strings.txt by GenerateStringTable.cmake; do not edit.
#pragma once

// The ids of the module's string table, by name; GetString takes them.
enum StringId : int {
${enumerators}};
")

# Rewrite only on change, so that an unchanged table does not rebuild the module.
function(write_if_changed path text)
    if(EXISTS "${path}")
        file(READ "${path}" previous)
        if(previous STREQUAL text)
            return()
        endif()
    endif()
    file(WRITE "${path}" "${text}")
endfunction()
write_if_changed("${OUTPUT}" "${content}")
if(IDS_OUTPUT)
    write_if_changed("${IDS_OUTPUT}" "${idsContent}")
endif()
