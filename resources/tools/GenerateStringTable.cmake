# cmake -DINPUT=strings.txt -DOUTPUT=StringTable.cpp -P GenerateStringTable.cmake
#
# Input: one entry per line, "id<TAB>text"; lines starting with '#' and empty
# lines are skipped. In the text, \t, \n and \\ stand for a tab, a newline and
# a backslash; any other backslash is an error. The file is read as bytes
# (hex), so that no character of a text has a meaning to CMake.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)

set(entries "")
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
                message(FATAL_ERROR "${INPUT}:${lineNumber}: expected id<TAB>text")
            endif()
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
# Rewrite only on change, so that an unchanged table does not rebuild the module.
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" previous)
    if(previous STREQUAL content)
        return()
    endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
