orvane_fuzz(manifest SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/manifest_fuzz.cpp LIBS plugins)
orvane_fuzz(ovd3 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ovd3_fuzz.cpp LIBS plugins)
orvane_fuzz(devices_json SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/devices_json_fuzz.cpp LIBS devices)
