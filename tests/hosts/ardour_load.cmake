# Ardour's headless Lua session loads each built format into a mono and a stereo track, sets a
# parameter and meters them.
find_program(AUROLEN_ARDOUR_LUA ardour7-lua)
if(AUROLEN_ARDOUR_LUA)
    # The VST3 target's file is the module inside the bundle: Contents/<arch>/<name>.so.
    if(TARGET Aurolen_VST3 AND EXISTS /usr/lib/ardour7/ardour-vst3-scanner)
        add_test(NAME hosts.ardour_load_vst3
                 COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/ardour_load.sh VST3 $<TARGET_FILE_DIR:Aurolen_VST3>/../..)
        set_tests_properties(hosts.ardour_load_vst3 PROPERTIES LABELS hosts TIMEOUT 180 ENVIRONMENT "AUROLEN_INPUTS=1 2")
    endif()
    if(TARGET Aurolen_LV2)
        add_test(NAME hosts.ardour_load_lv2
                 COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/ardour_load.sh LV2 $<TARGET_FILE_DIR:Aurolen_LV2>)
        set_tests_properties(hosts.ardour_load_lv2 PROPERTIES LABELS hosts TIMEOUT 180 ENVIRONMENT "AUROLEN_INPUTS=1 2")
    endif()
endif()
