orvane_fuzz(markup_values SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/markup_values_fuzz.cpp LIBS ui)
orvane_fuzz(markup_group SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/markup_group_fuzz.cpp LIBS ui)
