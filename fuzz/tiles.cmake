orvane_fuzz(tiff SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tiff_fuzz.cpp LIBS tiles)
orvane_fuzz(psd SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/psd_fuzz.cpp LIBS tiles)
orvane_fuzz(png SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/png_fuzz.cpp LIBS tiles)
orvane_fuzz(jpeg SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_fuzz.cpp LIBS tiles)
