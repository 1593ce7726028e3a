# The viewer calibration run's waits with the real patch window: needs an X
# display with GLX to run on.
orvane_bench(calibration_run_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/calibration_run_bench.cpp
    LIBS calibration_ui calibration_run)
