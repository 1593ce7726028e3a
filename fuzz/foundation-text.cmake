orvane_fuzz(textlists SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/textlists_fuzz.cpp LIBS foundation)
