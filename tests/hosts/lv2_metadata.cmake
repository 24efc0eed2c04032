# lilv lists the built LV2 bundle and reads its ten parameters.
find_program(AUROLEN_LV2LS lv2ls)
if(TARGET Aurolen_LV2 AND AUROLEN_LV2LS)
    add_test(NAME hosts.lv2_metadata
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/lv2_metadata.sh $<TARGET_FILE_DIR:Aurolen_LV2>)
    set_tests_properties(hosts.lv2_metadata PROPERTIES LABELS hosts TIMEOUT 120)
endif()
