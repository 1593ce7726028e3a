orvane_bench(displays_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/displays_bench.cpp LIBS colour)
