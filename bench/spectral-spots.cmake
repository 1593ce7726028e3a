orvane_bench(spectral_spots_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/spectral_spots_bench.cpp LIBS spectral)
