find_package(LibXml2 REQUIRED)
find_package(OpenSSL REQUIRED)
orvane_bench(markup_writers_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/markup_writers_bench.cpp
    LIBS ui session LibXml2::LibXml2 OpenSSL::Crypto)
