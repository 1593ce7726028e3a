# Shared build settings and helpers for every area.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

find_package(Threads REQUIRED)

# Warnings apply to our own targets only; third-party headers come in as SYSTEM.
set(ORVANE_WARNINGS -Wall -Wextra)

if(ORVANE_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    # The runtime's defaults for our programs: one more source in each.
    set(ORVANE_SANITIZER_SOURCES ${PROJECT_SOURCE_DIR}/tests/support/SanitizerDefaults.cpp)
endif()

if(ORVANE_TSAN)
    if(ORVANE_SANITIZE)
        message(FATAL_ERROR "ORVANE_TSAN and ORVANE_SANITIZE cannot share a tree: ThreadSanitizer's runtime excludes AddressSanitizer's")
    endif()
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
    # Its symbolizer reads no split DWARF, and full debug information made
    # each threaded test 220 MB (a CI machine ran out of space building
    # them). Reports need only functions, inlined frames and lines: -g1
    # keeps those, unused sections go, and what stays is compressed
    # (26 MB the widgets' thread test).
    if(CMAKE_BUILD_TYPE MATCHES "^(Debug|RelWithDebInfo)$")
        add_compile_options(-g1 -ffunction-sections -fdata-sections)
        add_link_options(-Wl,--gc-sections -Wl,--compress-debug-sections=zlib)
    endif()
endif()

if(ORVANE_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "ORVANE_FUZZ needs Clang (libFuzzer)")
    endif()
    add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()

# Under the sanitizers every area archive links dozens of megabytes of
# instrumented code into each test program, which made a test tree many
# gigabytes. There, test programs link the client's shared library (every area
# whole) ahead of their archives: the linker then takes each area's symbols from
# it and pulls nothing from the archives, which still give their include folders.
option(ORVANE_SHARED_TESTS "Link test programs against the client's shared library" ${ORVANE_SANITIZE})

# Without it each test program carries the debug information of everything it
# takes from the archives (130 MB a toolkit test in RelWithDebInfo, tens of
# gigabytes a test tree): split DWARF keeps that once, beside each object.
# The code each takes is cut to the functions it reaches (sections the
# linker drops) and what debug information stays in the program (line
# tables, addresses, name indexes: 80 MB a calibration dialog test) is
# compressed, so a plain test tree stays a few gigabytes. ThreadSanitizer's
# symbolizer reads no split DWARF: its reports would name no file or line.
if(NOT ORVANE_SHARED_TESTS AND NOT ORVANE_FUZZ AND NOT ORVANE_TSAN AND CMAKE_BUILD_TYPE MATCHES "^(Debug|RelWithDebInfo)$")
    add_compile_options(-gsplit-dwarf -ffunction-sections -fdata-sections)
    add_link_options(-Wl,--gc-sections -Wl,--compress-debug-sections=zlib)
endif()

# orvane_link_tested(<target>): the shared library first, in that mode.
function(orvane_link_tested target)
    if(ORVANE_SHARED_TESTS)
        target_link_libraries(${target} PRIVATE orvane_native)
    endif()
endfunction()

# orvane_area(<target> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One static library per src/<area>/, its public headers at the area's top.
function(orvane_area target)
    cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(${target} STATIC ${A_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(${target} PRIVATE ${ORVANE_WARNINGS})
    target_link_libraries(${target} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
endfunction()

# orvane_test(<name> SOURCES ... LIBS ... [LABELS ...] [ENVIRONMENT ...])
# One GoogleTest executable = one CTest test. The shared test main gives every
# test program its own temporary data root and home folder.
function(orvane_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${T_SOURCES} ${ORVANE_SANITIZER_SOURCES})
    target_compile_options(${name} PRIVATE ${ORVANE_WARNINGS})
    orvane_link_tested(${name})
    target_link_libraries(${name} PRIVATE ${T_LIBS} orvane_testsupport)
    if("x11" IN_LIST T_LABELS)
        # Windows of the other tests sharing the run's display would show in
        # read-back pixels and root-window properties: one X server each.
        add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/tests/support/with-own-display.sh $<TARGET_FILE:${name}>)
    else()
        add_test(NAME ${name} COMMAND ${name})
    endif()
    if(NOT T_LABELS)
        set(T_LABELS unit)
    endif()
    if(name IN_LIST ORVANE_THREADED_TESTS)
        list(APPEND T_LABELS threads)
        set_property(GLOBAL APPEND PROPERTY ORVANE_THREADED_TARGETS ${name})
    endif()
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT 600)
    # A chromium runs several processes: counting each as two slots keeps a
    # parallel ctest from starting so many at once that page loads time out.
    if("browser" IN_LIST T_LABELS)
        set_tests_properties(${name} PROPERTIES PROCESSORS 2)
    endif()
    if(T_ENVIRONMENT)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
    endif()
endfunction()
