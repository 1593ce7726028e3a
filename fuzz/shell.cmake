orvane_fuzz(client_store SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/client_store_fuzz.cpp LIBS shell)
orvane_fuzz(session_launch SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/session_launch_fuzz.cpp LIBS shell)
orvane_fuzz(bridge SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bridge_fuzz.cpp LIBS shell)
