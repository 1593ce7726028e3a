find_package(nlohmann_json 3 REQUIRED)
orvane_fuzz(devtools SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/devtools_fuzz.cpp LIBS browser nlohmann_json::nlohmann_json)
