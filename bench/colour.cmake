orvane_bench(colour_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/colour_bench.cpp LIBS colour)
target_include_directories(colour_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests/colour)
