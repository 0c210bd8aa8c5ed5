# The batch forms of the curve's and the gradient's evaluation answer exactly
# what the single calls do: no contraction into fused multiply-adds, which the
# vector paths would otherwise get where the instruction set has them.
set_source_files_properties(
    ${CMAKE_CURRENT_SOURCE_DIR}/AFC/AFCCtlBatch.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/Gradient/GradCtlBatch.cpp
    TARGET_DIRECTORY afc_objects
    PROPERTIES COMPILE_OPTIONS "-ffp-contract=off")
