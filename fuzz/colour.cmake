orvane_fuzz(icc_profile SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/icc_profile_fuzz.cpp LIBS colour)
