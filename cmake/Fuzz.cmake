# libFuzzer targets, one per tests/fuzz/*.cpp, built by clang with ASan and UBSan.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "AUROLEN_FUZZ needs clang")
endif()
# Tracing every comparison in the response-conversion loops makes converting one head take tens
# of seconds; their branches are arithmetic, not parsing, so only edge coverage is kept there.
# The SOFA reader's checks, which the same library holds, keep it: that is where bytes are judged.
if(TARGET AurolenHrir)
    target_compile_options(AurolenHrir PRIVATE -fno-sanitize-coverage=trace-cmp)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/dsp/SofaReader.cpp ${CMAKE_SOURCE_DIR}/dsp/SofaRaw.cpp
                                TARGET_DIRECTORY AurolenHrir PROPERTIES COMPILE_OPTIONS -fsanitize-coverage=trace-cmp)
endif()

file(GLOB fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*.cpp)
foreach(src ${fuzz_sources})
    get_filename_component(name ${src} NAME_WE)
    add_executable(fuzz_${name} ${src})
    target_link_libraries(fuzz_${name} PRIVATE AurolenCore)
    target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
endforeach()

# One target builds every fuzzer and leaves a stamp the test tree looks for.
add_custom_target(all_fuzzers ALL
    COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/all_fuzzers.stamp)
foreach(src ${fuzz_sources})
    get_filename_component(name ${src} NAME_WE)
    add_dependencies(all_fuzzers fuzz_${name})
endforeach()
