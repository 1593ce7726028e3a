orvane_fuzz(panel_actions SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/panel_actions_fuzz.cpp LIBS viewer)
