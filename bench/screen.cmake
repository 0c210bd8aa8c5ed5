# Composing the whole screen, as the interactive backend does on every change.
nimbrel_add_bench(screen_bench SOURCES screen_bench.cpp)
