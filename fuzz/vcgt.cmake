orvane_fuzz(vcgt SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vcgt_fuzz.cpp LIBS colour)
