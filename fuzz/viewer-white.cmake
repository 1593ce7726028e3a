orvane_fuzz(display_white SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/display_white_fuzz.cpp LIBS viewer calibration_run)
