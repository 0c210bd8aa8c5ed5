# The interactive backend (platform/desktop): shows the layer's screen in an
# SDL2 window and feeds the user's input back in. Its own library; the module
# never links it. Left out (with a note) where SDL2 is not installed.
find_package(SDL2 CONFIG QUIET)
if(NOT TARGET SDL2::SDL2)
    message(STATUS "SDL2 not found: the interactive backend (NimbrelDesktop) is not built")
    return()
endif()
file(GLOB NIMBREL_DESKTOP_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/desktop/src/*.cpp)
add_library(NimbrelDesktop SHARED ${NIMBREL_DESKTOP_SOURCES})
add_library(Nimbrel::Desktop ALIAS NimbrelDesktop)
set_target_properties(NimbrelDesktop PROPERTIES OUTPUT_NAME NimbrelDesktop
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_include_directories(NimbrelDesktop PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/desktop/include>)
target_link_libraries(NimbrelDesktop PUBLIC NimbrelPlatform PRIVATE SDL2::SDL2)
nimbrel_warnings(NimbrelDesktop)
