# Flow-curve evaluation per particle beside a 256-sample lookup table of the
# same curve and a textbook linear search.
nimbrel_add_bench(curve_bench SOURCES curve_bench.cpp LIBS NimbrelControls)
