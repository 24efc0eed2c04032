# Ardour's headless Lua sessions (ardour7-lua, dummy backend) with each built format:
#   ardour_load       loads it into a mono and a stereo track, sets a parameter and meters them;
#   engine_ardour     hears DIRECTION +90 and -90 on both tracks as the matching side louder;
#   ardour_roundtrip  saves a session and reopens it in another process: the same state and sound.
find_program(AUROLEN_ARDOUR_LUA ardour7-lua)
find_program(AUROLEN_PYTHON3 python3)

# ardour_test(NAME SCRIPT TIMEOUT [ENVIRONMENT...]): the test NAME_vst3 and NAME_lv2, each
# running SCRIPT with the format and its bundle.
function(ardour_test name script timeout)
    if(TARGET Aurolen_VST3 AND EXISTS /usr/lib/ardour7/ardour-vst3-scanner)
        # The VST3 target's file is the module inside the bundle: Contents/<arch>/<name>.so.
        add_test(NAME hosts.${name}_vst3
                 COMMAND bash ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${script} VST3 $<TARGET_FILE_DIR:Aurolen_VST3>/../..)
        set_tests_properties(hosts.${name}_vst3 PROPERTIES LABELS hosts TIMEOUT ${timeout} ENVIRONMENT "${ARGN}")
    endif()
    if(TARGET Aurolen_LV2)
        add_test(NAME hosts.${name}_lv2
                 COMMAND bash ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${script} LV2 $<TARGET_FILE_DIR:Aurolen_LV2>)
        set_tests_properties(hosts.${name}_lv2 PROPERTIES LABELS hosts TIMEOUT ${timeout} ENVIRONMENT "${ARGN}")
    endif()
endfunction()

if(AUROLEN_ARDOUR_LUA)
    ardour_test(ardour_load ardour_load.sh 180 "AUROLEN_INPUTS=1 2")
    ardour_test(engine_ardour_direction engine_ardour.sh 180)
    if(AUROLEN_PYTHON3)
        ardour_test(ardour_roundtrip ardour_roundtrip.sh 240)
    endif()
endif()
