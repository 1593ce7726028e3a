orvane_fuzz(obj_model SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/obj_model_fuzz.cpp LIBS view3d)
orvane_fuzz(map_params SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/map_params_fuzz.cpp LIBS view3d)
orvane_fuzz(fx_assets_text SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fx_assets_text_fuzz.cpp LIBS view3d)
