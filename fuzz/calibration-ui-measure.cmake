orvane_fuzz(meas_readout SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/meas_readout_fuzz.cpp LIBS calibration_ui)
orvane_fuzz(meas_actions SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/meas_actions_fuzz.cpp LIBS calibration_ui)
orvane_fuzz(adapted_lab SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/adapted_lab_fuzz.cpp LIBS calibration_ui)
orvane_fuzz(certification_report SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/certification_report_fuzz.cpp LIBS calibration_ui)
