# A tile pyramid made by our provider and tile path beside vips (libvips-tools),
# from the photograph of lomiri-wallpapers-16.04.
find_package(TIFF REQUIRED)
orvane_bench(pyramid_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pyramid_bench.cpp LIBS tiles TIFF::TIFF)
