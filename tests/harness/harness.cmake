# aurolen-host-harness: our own command-line host. It is built on JUCE's hosting classes with a
# JUCE of its own (VST3 and LV2 hosting on) and loads the built bundles, not the shared code.
# The ThreadSanitizer build builds it and the bundles again, so the races it drives are seen.
if(NOT TARGET Aurolen_VST3 OR NOT TARGET Aurolen_LV2)
    return()
endif()

# JUCE links the bundles with -z defs, but under ThreadSanitizer its runtime lives in the host
# program, so the bundles must leave those symbols to be found when they are loaded.
if(AUROLEN_TSAN)
    target_link_options(Aurolen_VST3 PRIVATE -Wl,-z,undefs)
    target_link_options(Aurolen_LV2 PRIVATE -Wl,-z,undefs)
endif()

juce_add_console_app(aurolen-host-harness PRODUCT_NAME "aurolen-host-harness")
target_sources(aurolen-host-harness PRIVATE ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_compile_definitions(aurolen-host-harness PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0)
target_link_libraries(aurolen-host-harness PRIVATE
    juce::juce_audio_processors
    juce::juce_audio_formats
    juce::juce_gui_basics
    juce::juce_recommended_config_flags)
add_dependencies(aurolen-host-harness Aurolen_VST3 Aurolen_LV2 aurolen-render)

# HOME is a scratch folder so an installed copy in ~/.lv2 or ~/.vst3 is never picked up.
set(harness_home ${CMAKE_BINARY_DIR}/harness-home)
foreach(format VST3 LV2)
    add_test(NAME harness.${format}
             COMMAND aurolen-host-harness ${format} $<TARGET_FILE_DIR:Aurolen_${format}>
                     --render $<TARGET_FILE:aurolen-render>)
    set_tests_properties(harness.${format} PROPERTIES LABELS harness TIMEOUT 600
                         ENVIRONMENT "HOME=${harness_home}")
endforeach()

# The editor checks open windows, on an Xvfb display of their own.
find_program(AUROLEN_HARNESS_XVFB Xvfb)
if(AUROLEN_HARNESS_XVFB)
    foreach(format VST3 LV2)
        add_test(NAME harness.${format}_editor
                 COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/with_xvfb.sh $<TARGET_FILE:aurolen-host-harness> ${format}
                         $<TARGET_FILE_DIR:Aurolen_${format}> --editor)
        set_tests_properties(harness.${format}_editor PROPERTIES LABELS harness TIMEOUT 300
                             ENVIRONMENT "HOME=${harness_home}")
    endforeach()
endif()
file(MAKE_DIRECTORY ${harness_home})
