orvane_fuzz(spotread_output SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/spotread_output_fuzz.cpp LIBS devices)
