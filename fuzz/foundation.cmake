orvane_fuzz(path SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/path_fuzz.cpp LIBS foundation)
orvane_fuzz(base64 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/base64_fuzz.cpp LIBS foundation)
orvane_fuzz(local_strings SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/local_strings_fuzz.cpp LIBS foundation)
