orvane_fuzz(colorvalue SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/colorvalue_fuzz.cpp LIBS spectral)
orvane_fuzz(spotdefs SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/spotdefs_fuzz.cpp LIBS spectral)
orvane_fuzz(gridtargets SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gridtargets_fuzz.cpp LIBS spectral)
orvane_fuzz(cietable SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cietable_fuzz.cpp LIBS spectral)
orvane_fuzz(spot_curves SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/spot_curves_fuzz.cpp LIBS spectral)
orvane_fuzz(spectral_model SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/spectral_model_fuzz.cpp LIBS spectral colour
    SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/seeds/spectral_model_seeds.cpp)
