# Gradient evaluation per particle beside a 256-entry colour table with
# linear interpolation (the table lives in the benchmark itself).
nimbrel_add_bench(gradient_bench SOURCES gradient_bench.cpp LIBS NimbrelControls)
