# The OBJ reader (and its smoothed normals) beside tinyobjloader
# (libtinyobjloader-dev) on glmark2-data's bunny.
find_package(tinyobjloader QUIET)
if(tinyobjloader_FOUND AND EXISTS /usr/share/glmark2/models/bunny.obj)
    orvane_bench(obj_model_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/obj_model_bench.cpp LIBS view3d tinyobjloader::tinyobjloader)
    target_compile_definitions(obj_model_bench PRIVATE ORVANE_BUNNY_OBJ="/usr/share/glmark2/models/bunny.obj")
endif()

# The label export of the object view beside libtiff writing the same files.
find_package(TIFF QUIET)
if(TIFF_FOUND)
    orvane_bench(label_export_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/label_export_bench.cpp LIBS view3d TIFF::TIFF)
endif()

# The light projection beside libsharp's fast transform (libsharp-dev).
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
    pkg_check_modules(LIBSHARP QUIET IMPORTED_TARGET libsharp)
endif()
if(LIBSHARP_FOUND)
    orvane_bench(sh_light_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sh_light_bench.cpp LIBS view3d PkgConfig::LIBSHARP)
    target_include_directories(sh_light_bench PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
