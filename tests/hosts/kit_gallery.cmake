# The kit gallery renders headless, and the sheet committed in docs/ still shows what the kit draws.
find_program(AUROLEN_IM_COMPARE compare)
if(TARGET kit-gallery AND AUROLEN_IM_COMPARE)
    add_test(NAME kit.gallery_sheet_is_current
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/kit_gallery.sh $<TARGET_FILE:kit-gallery>
                     ${CMAKE_BINARY_DIR}/kit-gallery.png ${CMAKE_SOURCE_DIR}/docs/kit-gallery.png)
    set_tests_properties(kit.gallery_sheet_is_current PROPERTIES LABELS kit TIMEOUT 120)
endif()
