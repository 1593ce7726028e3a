orvane_bench(spotref_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/spotref_bench.cpp LIBS foundation)
