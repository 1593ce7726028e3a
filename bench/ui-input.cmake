find_library(FLTK_LIBRARY NAMES fltk REQUIRED)
orvane_bench(ui_input_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ui_input_bench.cpp LIBS ui ${FLTK_LIBRARY})
