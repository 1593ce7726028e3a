# The GPU tile renderer beside the CPU one, on Mesa llvmpipe under X; needs the
# build's viewer resources (effect programs, profiles) and FOGRA39 profile.
get_property(viewerResources GLOBAL PROPERTY ORVANE_VIEWER_RESOURCES)
if(viewerResources AND TARGET standard-profile AND TARGET effect-programs)
    orvane_bench(gpu_render_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gpu_render_bench.cpp LIBS tiles colour spectral platform)
    target_compile_definitions(gpu_render_bench PRIVATE ORVANE_VIEWER_RESOURCES="${viewerResources}"
        ORVANE_FOGRA39_PROFILE="${PROJECT_BINARY_DIR}/tools/standard-profile/fogra39.icc")
    add_dependencies(gpu_render_bench standard-profile default-display-profile effect-programs)
endif()
