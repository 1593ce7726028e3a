orvane_fuzz(light_description SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/light_description_fuzz.cpp LIBS devices)
orvane_fuzz(sls_answer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sls_answer_fuzz.cpp LIBS devices)
