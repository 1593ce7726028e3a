find_package(OpenSSL REQUIRED)
orvane_bench(library_list_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/library_list_bench.cpp LIBS widgets OpenSSL::Crypto)
