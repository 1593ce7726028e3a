orvane_bench(spectral_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/spectral_bench.cpp LIBS spectral)
