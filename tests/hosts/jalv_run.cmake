# jalv runs the built LV2 on a JACK dummy server of its own.
find_program(AUROLEN_JALV jalv)
find_program(AUROLEN_JACKD jackd)
if(TARGET Aurolen_LV2 AND AUROLEN_JALV AND AUROLEN_JACKD)
    add_test(NAME hosts.jalv_run
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/jalv_run.sh $<TARGET_FILE_DIR:Aurolen_LV2>)
    set_tests_properties(hosts.jalv_run PROPERTIES LABELS hosts TIMEOUT 120)
endif()
