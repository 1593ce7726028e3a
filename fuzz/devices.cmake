orvane_fuzz(spotread_output SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/spotread_output_fuzz.cpp LIBS devices)
orvane_fuzz(benq_config SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/benq_config_fuzz.cpp LIBS devices)
