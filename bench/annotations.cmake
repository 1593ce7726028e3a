find_package(GLEW REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
orvane_bench(annotations_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/annotations_bench.cpp
    LIBS annotations GLEW::GLEW OpenGL::OpenGL)
find_package(LibXml2 REQUIRED)
get_property(benchResources GLOBAL PROPERTY ORVANE_VIEWER_RESOURCES)
orvane_bench(annotation_markup_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/annotation_markup_bench.cpp
    LIBS annotations LibXml2::LibXml2)
target_compile_definitions(annotation_markup_bench PRIVATE ORVANE_VIEWER_RESOURCES="${benchResources}")
if(TARGET ui-assets)
    add_dependencies(annotation_markup_bench ui-assets)
endif()
