# The plug-in. Its shared-code target "Aurolen" holds JUCE and every source below the
# format wrappers; the formats, the tests and the tools all link it.
set(formats VST3 LV2 Standalone)
if(APPLE)
    list(APPEND formats AU)
endif()

juce_add_plugin(Aurolen
    PRODUCT_NAME "GyrelleAurolen"
    PLUGIN_NAME "Gyrelle Aurolen"
    COMPANY_NAME "Orvane"
    COMPANY_WEBSITE "${AUROLEN_WEB_URL}"
    BUNDLE_ID "audio.orvane.aurolen"
    PLUGIN_MANUFACTURER_CODE Orvn
    PLUGIN_CODE GyAu
    DESCRIPTION "Binaural panner"
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT TRUE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Fx Spatial
    AU_MAIN_TYPE kAudioUnitType_Effect
    LV2URI "${AUROLEN_LV2_URI}"
    NEEDS_CURL TRUE
    NEEDS_WEB_BROWSER FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    FORMATS ${formats})

# Debian's JUCE ignores LV2URI; without the define no lilv host can instantiate the bundle.
target_compile_definitions(Aurolen PUBLIC JucePlugin_LV2URI="${AUROLEN_LV2_URI}")

# Reading SOFA files and converting measured responses into the bank's format, shared by the
# plug-in and the blob generator: plain C++ compiled once, with no fused multiply-adds chosen differently by the
# optimiser, so a head converts to the same bytes whatever builds it.
set(AUROLEN_HRIR_SOURCES
    ${CMAKE_SOURCE_DIR}/dsp/HrirAlignment.cpp
    ${CMAKE_SOURCE_DIR}/dsp/Signal.cpp
    ${CMAKE_SOURCE_DIR}/dsp/DiffuseFieldEq.cpp
    ${CMAKE_SOURCE_DIR}/dsp/MeasuredSet.cpp
    ${CMAKE_SOURCE_DIR}/dsp/BlobWriter.cpp
    ${CMAKE_SOURCE_DIR}/dsp/HeadConverter.cpp
    ${CMAKE_SOURCE_DIR}/dsp/SofaRaw.cpp
    ${CMAKE_SOURCE_DIR}/dsp/SofaReader.cpp
    ${CMAKE_SOURCE_DIR}/dsp/SofaHead.cpp)
add_library(AurolenHrir STATIC ${AUROLEN_HRIR_SOURCES})
target_include_directories(AurolenHrir PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_options(AurolenHrir PRIVATE -ffp-contract=off -O3)
target_link_libraries(AurolenHrir PRIVATE MysofaStatic)

file(GLOB_RECURSE AUROLEN_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/plugin/*.cpp ${CMAKE_SOURCE_DIR}/dsp/*.cpp
     ${CMAKE_SOURCE_DIR}/presets/*.cpp ${CMAKE_SOURCE_DIR}/editor/*.cpp
     ${CMAKE_SOURCE_DIR}/kit/*.cpp ${CMAKE_SOURCE_DIR}/update/*.cpp)
list(REMOVE_ITEM AUROLEN_SOURCES ${AUROLEN_HRIR_SOURCES})
target_sources(Aurolen PRIVATE ${AUROLEN_SOURCES})
target_include_directories(Aurolen PUBLIC ${CMAKE_SOURCE_DIR})

target_compile_definitions(Aurolen PUBLIC
    JUCE_WEB_BROWSER=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_MODAL_LOOPS_PERMITTED=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    AUROLEN_VERSION="${PROJECT_VERSION}"
    AUROLEN_UPDATE_HOST="${AUROLEN_UPDATE_HOST}"
    AUROLEN_MANUAL_URL="${AUROLEN_MANUAL_URL}"
    AUROLEN_WEB_URL="${AUROLEN_WEB_URL}")

# Hooks only the tests use (the editor's probe file, a local update server's port) are built
# in only together with the tests, never into a release.
if(AUROLEN_TESTS)
    set_property(SOURCE ${CMAKE_SOURCE_DIR}/editor/PyrelEditor.cpp ${CMAKE_SOURCE_DIR}/update/UpdateChecker.cpp
                 APPEND PROPERTY COMPILE_DEFINITIONS AUROLEN_TEST_HOOKS=1)
endif()

target_link_libraries(Aurolen
    PRIVATE
        AurolenData
        AurolenNotices
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_dsp
        juce::juce_cryptography
        juce::juce_gui_extra
        MysofaStatic
    PUBLIC
        AurolenHrir
        PkgConfig::FLAC
        PkgConfig::SODIUM
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Consumers of the shared code (tests, tools) see JUCE's headers and definitions without
# compiling the modules a second time.
add_library(AurolenCore INTERFACE)
target_include_directories(AurolenCore INTERFACE
    $<TARGET_PROPERTY:Aurolen,INCLUDE_DIRECTORIES>
    ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_AurolenData/JuceLibraryCode
    ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_AurolenNotices/JuceLibraryCode)
target_compile_definitions(AurolenCore INTERFACE $<TARGET_PROPERTY:Aurolen,COMPILE_DEFINITIONS>)
target_link_libraries(AurolenCore INTERFACE Aurolen AurolenData AurolenNotices)

# The LV2 scale points in each parameter's own units (JUCE writes them normalised).
if(TARGET Aurolen_LV2)
    add_custom_command(TARGET Aurolen_LV2 POST_BUILD
        COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/lv2-scale-points.sh $<TARGET_FILE_DIR:Aurolen_LV2>/dsp.ttl
        VERBATIM)
endif()
