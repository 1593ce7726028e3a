# Reading a pre-rendered tile beside bare libtiff and beside colouring it
# again; needs what the renderer benchmark needs.
get_property(viewerResources GLOBAL PROPERTY ORVANE_VIEWER_RESOURCES)
if(viewerResources AND TARGET standard-profile)
    find_package(TIFF REQUIRED)
    orvane_bench(tile_cache_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tile_cache_bench.cpp LIBS tiles colour spectral TIFF::TIFF)
    target_compile_definitions(tile_cache_bench PRIVATE ORVANE_VIEWER_RESOURCES="${viewerResources}"
        ORVANE_FOGRA39_PROFILE="${PROJECT_BINARY_DIR}/tools/standard-profile/fogra39.icc")
    add_dependencies(tile_cache_bench standard-profile default-display-profile)
endif()
