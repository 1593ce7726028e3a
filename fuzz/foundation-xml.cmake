orvane_fuzz(xmldoc SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/xmldoc_fuzz.cpp LIBS foundation)
