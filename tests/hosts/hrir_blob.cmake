# Where the KEMAR measurements are installed, regenerate the built-in HRIR blob and check that
# the committed copy is exactly what the generator makes.
set(AUROLEN_HRIR_SOFA /usr/share/libmysofa/MIT_KEMAR_normal_pinna.sofa)
if(TARGET hrir_blob AND EXISTS ${AUROLEN_HRIR_SOFA})
    add_test(NAME hrir.blob_matches_generator
             COMMAND ${CMAKE_COMMAND}
                     -DGENERATOR=$<TARGET_FILE:hrir_blob>
                     -DSOFA=${AUROLEN_HRIR_SOFA}
                     -DOUTPUT=${CMAKE_BINARY_DIR}/hrir-blob/mit-kemar-48k.bin
                     -DCOMMITTED=${CMAKE_SOURCE_DIR}/resources/mit-kemar-48k.bin
                     -P ${CMAKE_SOURCE_DIR}/tests/hrir/blob_matches_generator.cmake)
    set_tests_properties(hrir.blob_matches_generator PROPERTIES LABELS hrir TIMEOUT 300)
endif()

# The engine's acceptance tests judge it against the same measurements, prepared by the
# generator's own code.
if(TARGET hrir_blob_core AND TARGET aurolen_engine_tests AND EXISTS ${AUROLEN_HRIR_SOFA})
    target_link_libraries(aurolen_engine_tests PRIVATE hrir_blob_core)
    target_compile_definitions(aurolen_engine_tests PRIVATE AUROLEN_KEMAR_SOFA="${AUROLEN_HRIR_SOFA}")
endif()

