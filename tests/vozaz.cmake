# VozazEvu against Embree 3, a second, independent oracle on the bunny.
find_package(embree 3 CONFIG QUIET)
if(embree_FOUND)
    nimbrel_add_test(${CMAKE_CURRENT_LIST_DIR}/vozaz_embree_oracle.cpp)
    target_link_libraries(vozaz_embree_oracle PRIVATE embree)
else()
    message(STATUS "Embree 3 not found: the VozazEvu Embree oracle test is skipped")
endif()

# The module's objects need the generated string table when linked directly.
if(TARGET vozaz_internal_test)
    target_link_libraries(vozaz_internal_test PRIVATE nimbrel_resources)
endif()
