# The Standalone's window under Xvfb: opens at 960 x 600, honours the stored scale, and a click
# on a header key and a drag on a knob change parameters.
find_program(AUROLEN_XVFB Xvfb)
find_program(AUROLEN_XDOTOOL xdotool)
find_program(AUROLEN_IMPORT import)
if(TARGET Aurolen_Standalone AND AUROLEN_XVFB AND AUROLEN_XDOTOOL AND AUROLEN_IMPORT)
    add_test(NAME hosts.window_standalone
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/window_standalone.sh
                     $<TARGET_FILE:Aurolen_Standalone> ${CMAKE_BINARY_DIR}/window-shots)
    set_tests_properties(hosts.window_standalone PROPERTIES LABELS hosts TIMEOUT 240)
endif()
