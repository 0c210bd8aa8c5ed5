# VozazEvu beside Embree 3 (peer) and a brute-force loop.
find_package(embree 3 CONFIG REQUIRED)
nimbrel_add_bench(vozaz_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/vozaz_bench.cpp LIBS NimbrelControls embree)
