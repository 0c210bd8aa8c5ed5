# White-box tests link the module's objects; the generated resource tables are
# objects of their own library, which an object library does not pass on.
file(GLOB NIMBREL_INTERNAL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_internal_test.cpp)
foreach(source IN LISTS NIMBREL_INTERNAL_TEST_SOURCES)
    get_filename_component(name ${source} NAME_WE)
    target_link_libraries(${name} PRIVATE nimbrel_resources)
endforeach()
