orvane_fuzz(sorted_lists SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sorted_lists_fuzz.cpp LIBS ui session)
