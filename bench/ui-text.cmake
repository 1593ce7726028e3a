find_package(GLEW REQUIRED)
find_package(OpenGL REQUIRED COMPONENTS OpenGL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(FTGL REQUIRED IMPORTED_TARGET ftgl)
orvane_bench(ui_text_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ui_text_bench.cpp
    LIBS ui GLEW::GLEW OpenGL::OpenGL PkgConfig::FTGL ${CMAKE_DL_LIBS})
