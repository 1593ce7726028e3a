orvane_fuzz(obj_model SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/obj_model_fuzz.cpp LIBS view3d)
orvane_fuzz(map_params SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/map_params_fuzz.cpp LIBS view3d)
orvane_fuzz(fx_assets_text SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fx_assets_text_fuzz.cpp LIBS view3d)
orvane_fuzz(sh_tables SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sh_tables_fuzz.cpp LIBS view3d)
orvane_fuzz(sh_light SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sh_light_fuzz.cpp LIBS view3d)
orvane_fuzz(shrm_file SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/shrm_file_fuzz.cpp LIBS view3d)
orvane_fuzz(brdf_files SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/brdf_files_fuzz.cpp LIBS view3d)
orvane_fuzz(brdf_params SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/brdf_params_fuzz.cpp LIBS view3d
    SEEDS ${CMAKE_CURRENT_SOURCE_DIR}/seeds/brdf_params_seeds.cpp)
