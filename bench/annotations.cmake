find_package(GLEW REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
orvane_bench(annotations_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/annotations_bench.cpp
    LIBS annotations GLEW::GLEW OpenGL::OpenGL)
