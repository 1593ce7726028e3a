orvane_fuzz(calibrator_commands SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/calibrator_commands_fuzz.cpp LIBS shell)
