find_package(GLEW REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
orvane_bench(markup_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/markup_bench.cpp LIBS ui GLEW::GLEW OpenGL::OpenGL)
