find_package(TIFF REQUIRED)
orvane_bench(tiles_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tiles_bench.cpp LIBS tiles TIFF::TIFF)
