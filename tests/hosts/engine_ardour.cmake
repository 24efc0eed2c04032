# Ardour's headless Lua session hears the engine's direction in each format, on a mono and a
# stereo track: DIRECTION +90 makes the right meter louder than the left, -90 the reverse.
find_program(AUROLEN_ARDOUR_LUA_ENGINE ardour7-lua)
if(AUROLEN_ARDOUR_LUA_ENGINE)
    if(TARGET Aurolen_VST3 AND EXISTS /usr/lib/ardour7/ardour-vst3-scanner)
        add_test(NAME hosts.engine_ardour_direction_vst3
                 COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/engine_ardour.sh VST3 $<TARGET_FILE_DIR:Aurolen_VST3>/../..)
        set_tests_properties(hosts.engine_ardour_direction_vst3 PROPERTIES LABELS hosts TIMEOUT 300)
    endif()
    if(TARGET Aurolen_LV2)
        add_test(NAME hosts.engine_ardour_direction_lv2
                 COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/engine_ardour.sh LV2 $<TARGET_FILE_DIR:Aurolen_LV2>)
        set_tests_properties(hosts.engine_ardour_direction_lv2 PROPERTIES LABELS hosts TIMEOUT 300)
    endif()
endif()
