# A saved Ardour session reopened by another process keeps the plug-in's parameters, compare
# slot, MIDI mapping and sound, in each format.
find_program(AUROLEN_ARDOUR_LUA_ROUNDTRIP ardour7-lua)
find_program(AUROLEN_PYTHON3 python3)
if(AUROLEN_ARDOUR_LUA_ROUNDTRIP AND AUROLEN_PYTHON3)
    if(TARGET Aurolen_VST3 AND EXISTS /usr/lib/ardour7/ardour-vst3-scanner)
        add_test(NAME hosts.ardour_roundtrip_vst3
                 COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/ardour_roundtrip.sh VST3 $<TARGET_FILE_DIR:Aurolen_VST3>/../..)
        set_tests_properties(hosts.ardour_roundtrip_vst3 PROPERTIES LABELS hosts TIMEOUT 240)
    endif()
    if(TARGET Aurolen_LV2)
        add_test(NAME hosts.ardour_roundtrip_lv2
                 COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/ardour_roundtrip.sh LV2 $<TARGET_FILE_DIR:Aurolen_LV2>)
        set_tests_properties(hosts.ardour_roundtrip_lv2 PROPERTIES LABELS hosts TIMEOUT 240)
    endif()
endif()
