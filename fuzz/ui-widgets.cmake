orvane_fuzz(object_markup SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/object_markup_fuzz.cpp LIBS ui markup)
orvane_fuzz(image_cache_path SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/image_cache_path_fuzz.cpp LIBS ui)
orvane_fuzz(tooltip_markup SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tooltip_markup_fuzz.cpp LIBS ui)
orvane_fuzz(editor_markup SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_markup_fuzz.cpp LIBS ui)
