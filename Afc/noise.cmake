# The noise and FFT code: full optimisation (the vectoriser's dynamic cost
# model, which the butterflies and transposes need) in optimised builds, and no
# contraction into fused multiply-adds, so that every instruction set the FFT
# is built for (target_clones) gives the same bits.
file(GLOB NIMBREL_NOISE_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Noise/*.cpp)
set_source_files_properties(${NIMBREL_NOISE_SOURCES} TARGET_DIRECTORY afc_objects
    PROPERTIES COMPILE_OPTIONS "-ffp-contract=off;$<$<CONFIG:Release,RelWithDebInfo>:-O3>")
