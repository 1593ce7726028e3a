find_package(GLEW REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
orvane_bench(ui_layers_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ui_layers_bench.cpp LIBS ui GLEW::GLEW OpenGL::OpenGL)
