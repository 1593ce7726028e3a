orvane_fuzz(cxf SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cxf_fuzz.cpp LIBS spectral)
orvane_fuzz(spotink SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/spotink_fuzz.cpp LIBS spectral)
