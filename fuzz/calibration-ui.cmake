orvane_fuzz(calibration_dialogs SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/calibration_dialogs_fuzz.cpp LIBS calibration_ui)
orvane_fuzz(calibration_markup SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/calibration_markup_fuzz.cpp LIBS calibration_ui)
orvane_fuzz(booth_selection SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/booth_selection_fuzz.cpp LIBS calibration_ui)
