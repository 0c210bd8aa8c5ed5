# cmake -DINPUT=images.txt -DIMAGES=<dir> -DOUTPUT=ImageTable.cpp -P GenerateImageTable.cmake
#
# Input: one image per line, "<kind> <id> <file> [<hot x> <hot y>]" with kind
# bitmap, mask, cursor or icon; lines starting with '#' and empty lines are
# skipped. Each PNG file's bytes go into the module as an array; the module
# decodes them at start-up (nimbrel::platform::RegisterPngImages).
file(STRINGS "${INPUT}" lines)
set(arrays "")
set(entries "")
set(index 0)
foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "" OR line MATCHES "^#")
        continue()
    endif()
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    list(LENGTH fields count)
    if(count LESS 3)
        message(FATAL_ERROR "${INPUT}: expected <kind> <id> <file>: ${line}")
    endif()
    list(GET fields 0 kind)
    list(GET fields 1 id)
    list(GET fields 2 name)
    set(hotX 0)
    set(hotY 0)
    if(kind STREQUAL "bitmap")
        set(kindName Bitmap)
    elseif(kind STREQUAL "mask")
        set(kindName Mask)
    elseif(kind STREQUAL "icon")
        set(kindName Icon)
    elseif(kind STREQUAL "cursor")
        set(kindName Cursor)
        if(NOT count EQUAL 5)
            message(FATAL_ERROR "${INPUT}: a cursor needs its hot spot: ${line}")
        endif()
        list(GET fields 3 hotX)
        list(GET fields 4 hotY)
    else()
        message(FATAL_ERROR "${INPUT}: unknown kind ${kind}")
    endif()
    if(NOT id MATCHES "^[0-9]+$")
        message(FATAL_ERROR "${INPUT}: the id must be decimal digits: ${line}")
    endif()
    set(path "${IMAGES}/${name}")
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "${INPUT}: no file ${path}")
    endif()
    file(READ "${path}" hex HEX)
    string(LENGTH "${hex}" hexLength)
    math(EXPR size "${hexLength} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(APPEND arrays "// ${name}\nconst unsigned char image${index}[] = {${bytes}};\n")
    string(APPEND entries "    {nimbrel::platform::ImageResourceKind::${kindName}, ${id}, image${index}, ${size}u, ${hotX}, ${hotY}},\n")
    math(EXPR index "${index} + 1")
endforeach()

set(content "// Generated from images.txt by GenerateImageTable.cmake; do not edit.
#include \"ImageTable.h\"

namespace {
${arrays}} // namespace

const nimbrel::platform::PngImageResource nimbrelImageTable[] = {
${entries}};
const int nimbrelImageTableCount = int(sizeof nimbrelImageTable / sizeof nimbrelImageTable[0]);
")
if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" previous)
    if(previous STREQUAL content)
        return()
    endif()
endif()
file(WRITE "${OUTPUT}" "${content}")
