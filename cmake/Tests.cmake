# Each folder under tests/ (except support, benchmarks and fuzz) is one GoogleTest program.
option(AUROLEN_TSAN "Build for ThreadSanitizer: unit tests and the host harness" OFF)
find_package(GTest REQUIRED)
include(GoogleTest)

add_library(AurolenTestSupport STATIC ${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp)
file(GLOB support_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
target_sources(AurolenTestSupport PRIVATE ${support_sources})
target_include_directories(AurolenTestSupport PUBLIC ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(AurolenTestSupport PUBLIC AurolenCore GTest::gtest)
target_compile_definitions(AurolenTestSupport PUBLIC
    AUROLEN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    AUROLEN_BINARY_DIR="${CMAKE_BINARY_DIR}")

file(GLOB test_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*)
foreach(dir ${test_dirs})
    get_filename_component(area ${dir} NAME)
    if(NOT IS_DIRECTORY ${dir} OR area MATCHES "^(support|benchmarks|fuzz|hosts|harness)$")
        continue()
    endif()
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    # The package's update test needs the Release package, not a sanitizer build.
    if(AUROLEN_TSAN AND area STREQUAL "package")
        continue()
    endif()
    if(NOT sources)
        continue()
    endif()
    set(target aurolen_${area}_tests)
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE AurolenTestSupport)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${area}
                         WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    list(APPEND unit_test_targets ${target})
endforeach()
include(${CMAKE_SOURCE_DIR}/tests/harness/harness.cmake)
add_custom_target(all_unit_tests DEPENDS ${unit_test_targets})

# The update tests run the signing tool as the maker does.
if(TARGET update_sign AND TARGET aurolen_update_tests)
    add_dependencies(aurolen_update_tests update_sign)
    target_compile_definitions(aurolen_update_tests PRIVATE AUROLEN_UPDATE_SIGN="$<TARGET_FILE:update_sign>")
endif()

# Shell-driven tests (real hosts, the renderer, the window, the package) register themselves.
file(GLOB host_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/hosts/*.cmake ${CMAKE_SOURCE_DIR}/tests/package/*.cmake)
foreach(f ${host_tests})
    include(${f})
endforeach()

# The ThreadSanitizer build (make tsan-build) runs only the unit tests and the harness.
if(AUROLEN_TSAN)
    return()
endif()

# Benchmarks are built with the tests but are not part of the pass/fail run.
find_package(benchmark QUIET)
if(benchmark_FOUND)
    file(GLOB bench_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/benchmarks/*.cpp)
    foreach(src ${bench_sources})
        get_filename_component(name ${src} NAME_WE)
        add_executable(bench_${name} ${src})
        target_link_libraries(bench_${name} PRIVATE AurolenCore benchmark::benchmark)
        target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    endforeach()
    # Head conversion is timed on the KEMAR measurements, spread over denser grids.
    if(TARGET bench_sofa_head)
        target_sources(bench_sofa_head PRIVATE ${CMAKE_SOURCE_DIR}/tests/hrtf/KemarMeasurements.cpp)
    endif()
endif()

# Fuzz targets come from a separate clang build (see Fuzz.cmake); when its folder is given,
# each target gets a short run here so the one CTest summary covers them.
set(AUROLEN_FUZZ_BIN_DIR "" CACHE PATH "Folder of the clang-built fuzz targets")
set(AUROLEN_FUZZ_SECONDS 30 CACHE STRING "Seconds each fuzz target runs under make test")
if(AUROLEN_FUZZ_BIN_DIR)
    file(GLOB fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*.cpp)
    foreach(src ${fuzz_sources})
        get_filename_component(name ${src} NAME_WE)
        set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
        file(MAKE_DIRECTORY ${corpus})
        set(seeds ${CMAKE_SOURCE_DIR}/tests/fuzz/seeds/${name})
        # Converting a whole head under the sanitizers takes seconds per accepted file.
        set(input_seconds 10)
        if(name STREQUAL "sofa_load")
            set(input_seconds 60)
        endif()
        add_test(NAME fuzz.${name}
                 COMMAND ${AUROLEN_FUZZ_BIN_DIR}/fuzz_${name}
                         -max_total_time=${AUROLEN_FUZZ_SECONDS} -rss_limit_mb=4096
                         -timeout=${input_seconds} -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz-crash-${name}- ${corpus} ${seeds})
        set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz TIMEOUT 600)
    endforeach()
endif()
