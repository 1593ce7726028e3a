orvane_bench(session_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/session_bench.cpp LIBS session)
target_compile_definitions(session_bench PRIVATE
    ORVANE_SESSION_FIXTURE="${PROJECT_SOURCE_DIR}/tests/session/fixtures/viewer-parameters.xml")
