# The editor in a real LV2 host: jalv.gtk3 opens it under Xvfb on a JACK dummy server, at
# 960 x 600, and keeps drawing while a tone plays through the plug-in.
find_program(AUROLEN_XVFB_JALV Xvfb)
find_program(AUROLEN_JALV_GTK jalv.gtk3)
find_program(AUROLEN_JACKD_WINDOW jackd)
find_program(AUROLEN_JACK_TONE jack_simple_client)
if(TARGET Aurolen_LV2 AND AUROLEN_XVFB_JALV AND AUROLEN_JALV_GTK AND AUROLEN_JACKD_WINDOW AND AUROLEN_JACK_TONE)
    add_test(NAME hosts.window_jalv
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/window_jalv.sh $<TARGET_FILE_DIR:Aurolen_LV2>
                     ${CMAKE_BINARY_DIR}/window-shots)
    set_tests_properties(hosts.window_jalv PROPERTIES LABELS hosts TIMEOUT 180)
endif()
