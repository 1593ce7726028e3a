find_package(GLEW REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
find_package(TIFF REQUIRED)
find_package(LibXml2 REQUIRED)
orvane_bench(ui_widgets_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ui_widgets_bench.cpp
    LIBS ui GLEW::GLEW OpenGL::OpenGL TIFF::TIFF LibXml2::LibXml2 ${CMAKE_DL_LIBS})
orvane_bench(ui_lists_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ui_lists_bench.cpp
    LIBS ui GLEW::GLEW OpenGL::OpenGL LibXml2::LibXml2)
