# The ray accelerator: no contraction into fused multiply-adds, so that the
# triangle test gives the figures of its written arithmetic on any instruction
# set, and full optimisation in optimised builds.
file(GLOB NIMBREL_VOZAZ_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/VozazEvu/*.cpp)
set_source_files_properties(${NIMBREL_VOZAZ_SOURCES} TARGET_DIRECTORY afc_objects
    PROPERTIES COMPILE_OPTIONS "-ffp-contract=off;$<$<CONFIG:Release,RelWithDebInfo>:-O3>")
