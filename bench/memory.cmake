# Bytes per curve and per gradient, host objects included: 1,000 objects
# counted through the allocator.
nimbrel_add_bench(memory_bench SOURCES memory_bench.cpp LIBS NimbrelControls)
