orvane_fuzz(colorvalue SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/colorvalue_fuzz.cpp LIBS spectral)
orvane_fuzz(spotdefs SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/spotdefs_fuzz.cpp LIBS spectral)
orvane_fuzz(gridtargets SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gridtargets_fuzz.cpp LIBS spectral)
orvane_fuzz(cietable SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cietable_fuzz.cpp LIBS spectral)
