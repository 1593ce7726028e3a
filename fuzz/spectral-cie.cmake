orvane_fuzz(cie SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cie_fuzz.cpp LIBS spectral)
