# The renderer: its library is tested in aurolen_render_tests, its command line here.
if(TARGET aurolen_render_tests)
    target_link_libraries(aurolen_render_tests PRIVATE aurolen_render_core)
endif()

find_program(AUROLEN_SOX sox)
if(TARGET aurolen-render AND AUROLEN_SOX)
    add_test(NAME hosts.render_cli
             COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/render_cli.sh $<TARGET_FILE:aurolen-render>)
    set_tests_properties(hosts.render_cli PROPERTIES LABELS hosts TIMEOUT 300)
endif()
