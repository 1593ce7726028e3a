orvane_bench(cie_reader_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cie_reader_bench.cpp LIBS spectral)
