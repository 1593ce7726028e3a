orvane_fuzz(display_params SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/display_params_fuzz.cpp LIBS calibration_run)
orvane_fuzz(display_params_merge SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/display_params_merge_fuzz.cpp LIBS calibration_run)
orvane_fuzz(calibrator_translations SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/calibrator_translations_fuzz.cpp LIBS calibration_run)
