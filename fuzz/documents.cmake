orvane_fuzz(colorant_tags SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/colorant_tags_fuzz.cpp LIBS documents)
orvane_fuzz(image_properties_text SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/image_properties_text_fuzz.cpp LIBS documents)
orvane_fuzz(effect_colour SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/effect_colour_fuzz.cpp LIBS documents)
orvane_fuzz(proof_image SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/proof_image_fuzz.cpp LIBS documents)
