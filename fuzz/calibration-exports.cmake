orvane_fuzz(exports_texts SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/exports_texts_fuzz.cpp LIBS calibration_run_exports)
orvane_fuzz(report_page SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/report_page_fuzz.cpp LIBS calibration_run_exports)
