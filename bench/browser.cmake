find_package(nlohmann_json 3 REQUIRED)
orvane_bench(browser_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/browser_bench.cpp LIBS browser nlohmann_json::nlohmann_json)
