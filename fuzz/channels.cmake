orvane_fuzz(process_curves SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/process_curves_fuzz.cpp LIBS channels)
orvane_fuzz(curve_router SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/curve_router_fuzz.cpp LIBS channels)
orvane_fuzz(effects_actions SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/effects_actions_fuzz.cpp LIBS channels)
orvane_fuzz(environment_list SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/environment_list_fuzz.cpp LIBS channels)
