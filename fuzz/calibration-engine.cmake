orvane_fuzz(calibration_record SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/calibration_record_fuzz.cpp LIBS calibration_engine)
orvane_fuzz(display_control SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/display_control_fuzz.cpp LIBS calibration_engine)
orvane_fuzz(prof_details SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/prof_details_fuzz.cpp LIBS calibration_engine)
