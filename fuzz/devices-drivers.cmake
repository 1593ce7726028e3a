orvane_fuzz(instrument_manifest SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/instrument_manifest_fuzz.cpp LIBS devices)
