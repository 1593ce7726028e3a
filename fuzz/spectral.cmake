orvane_fuzz(colorvalue SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/colorvalue_fuzz.cpp LIBS spectral)
