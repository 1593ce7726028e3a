orvane_fuzz(widget_actions SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/widget_actions_fuzz.cpp LIBS widgets)
orvane_fuzz(widget_messages SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/widget_messages_fuzz.cpp LIBS widgets)
orvane_fuzz(displays_readers SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/displays_readers_fuzz.cpp LIBS widgets)
orvane_fuzz(library_names SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/library_names_fuzz.cpp LIBS widgets)
