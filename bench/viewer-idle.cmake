# The viewer left alone on the demo server's chart: the client's processor
# time while nothing changes, a pointer move's frame, and an image left
# waiting for a download. Needs the proof server, the sample proof and the
# viewer's resources, and an X display to run on.
get_property(viewerResources GLOBAL PROPERTY ORVANE_VIEWER_RESOURCES)
get_property(sampleProof GLOBAL PROPERTY ORVANE_SAMPLE_PROOF)
if(viewerResources AND sampleProof AND TARGET orvane-proof-server)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
    pkg_check_modules(LCMS2 REQUIRED IMPORTED_TARGET lcms2)
    # The pointer moves come from a second X client, as a user's do.
    find_package(X11 REQUIRED)
    orvane_bench(viewer_idle_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/viewer_idle_bench.cpp
        LIBS viewer PkgConfig::LCMS2 PkgConfig::CPP_HTTPLIB X11::X11)
    target_compile_definitions(viewer_idle_bench PRIVATE ORVANE_PROOF_SERVER="$<TARGET_FILE:orvane-proof-server>"
        ORVANE_SAMPLE_PROOF="${sampleProof}" ORVANE_VIEWER_RESOURCES="${viewerResources}")
    target_include_directories(viewer_idle_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/documents
        ${PROJECT_SOURCE_DIR}/tests/viewer/start)
    add_dependencies(viewer_idle_bench orvane-proof-server support-files default-display-profile effect-programs
        standard-profile sample-proof ui-assets)
endif()
