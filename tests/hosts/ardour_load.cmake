# Ardour's headless Lua session loads the built VST3 into a track, sets a parameter and meters it.
find_program(AUROLEN_ARDOUR_LUA ardour7-lua)
if(TARGET Aurolen_VST3 AND AUROLEN_ARDOUR_LUA AND EXISTS /usr/lib/ardour7/ardour-vst3-scanner)
    # The VST3 target's file is the module inside the bundle: Contents/<arch>/<name>.so.
    add_test(NAME hosts.ardour_load
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/ardour_load.sh $<TARGET_FILE_DIR:Aurolen_VST3>/../..)
    set_tests_properties(hosts.ardour_load PROPERTIES LABELS hosts TIMEOUT 180)
endif()
