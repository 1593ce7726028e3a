orvane_bench(path_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/path_bench.cpp LIBS foundation)
