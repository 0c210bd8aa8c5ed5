# The controller's value per particle beside the same arithmetic inline.
nimbrel_add_bench(controller_bench SOURCES controller_bench.cpp LIBS NimbrelControls)
