orvane_fuzz(client_store SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/client_store_fuzz.cpp LIBS shell)
