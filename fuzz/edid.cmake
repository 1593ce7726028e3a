orvane_fuzz(edid SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/edid_fuzz.cpp LIBS colour)
