# The CPU tile renderer beside bare lcms2; needs the build's viewer resources
# and FOGRA39 profile (tools/) and the photograph of lomiri-wallpapers-16.04.
get_property(viewerResources GLOBAL PROPERTY ORVANE_VIEWER_RESOURCES)
if(viewerResources AND TARGET standard-profile)
    orvane_bench(tile_render_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tile_render_bench.cpp LIBS tiles colour spectral)
    target_compile_definitions(tile_render_bench PRIVATE ORVANE_VIEWER_RESOURCES="${viewerResources}"
        ORVANE_FOGRA39_PROFILE="${PROJECT_BINARY_DIR}/tools/standard-profile/fogra39.icc")
    add_dependencies(tile_render_bench standard-profile default-display-profile)
endif()
