orvane_fuzz(viewer_config SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/viewer_config_fuzz.cpp LIBS viewer)
orvane_fuzz(view_text SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/view_text_fuzz.cpp LIBS viewer)
