find_package(PNG REQUIRED)
# The module's images: the PNG files listed in images.txt become byte arrays
# (ImageTable.cpp) inside the module, decoded through libpng at start-up.
set(NIMBREL_IMAGE_TABLE_CPP ${CMAKE_CURRENT_BINARY_DIR}/ImageTable.cpp)
file(GLOB NIMBREL_IMAGE_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/images/*.png)
add_custom_command(
    OUTPUT ${NIMBREL_IMAGE_TABLE_CPP}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${CMAKE_CURRENT_SOURCE_DIR}/images.txt
            -DIMAGES=${CMAKE_CURRENT_SOURCE_DIR}/images -DOUTPUT=${NIMBREL_IMAGE_TABLE_CPP}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/GenerateImageTable.cmake
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/images.txt ${NIMBREL_IMAGE_FILES}
            ${CMAKE_CURRENT_SOURCE_DIR}/tools/GenerateImageTable.cmake
    COMMENT "Generating the image table"
    VERBATIM)
target_sources(nimbrel_resources PRIVATE ${NIMBREL_IMAGE_TABLE_CPP})

# The program that draws the images; run it by hand after changing the art:
#   cmake --build <build> --target nimbrel_draw_art && <build>/bin/nimbrel_draw_art resources/images
add_executable(nimbrel_draw_art EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/tools/DrawArt.cpp)
target_link_libraries(nimbrel_draw_art PRIVATE PNG::PNG)
nimbrel_warnings(nimbrel_draw_art)
