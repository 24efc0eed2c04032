# Ardour's headless Lua session hears the engine's direction: DIRECTION +90 makes the right
# meter louder than the left, -90 the reverse.
find_program(AUROLEN_ARDOUR_LUA_ENGINE ardour7-lua)
if(TARGET Aurolen_VST3 AND AUROLEN_ARDOUR_LUA_ENGINE AND EXISTS /usr/lib/ardour7/ardour-vst3-scanner)
    add_test(NAME hosts.engine_ardour_direction
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/engine_ardour.sh $<TARGET_FILE_DIR:Aurolen_VST3>/../..)
    set_tests_properties(hosts.engine_ardour_direction PROPERTIES LABELS hosts TIMEOUT 300)
endif()
