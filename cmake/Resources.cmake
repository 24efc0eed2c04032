# Embedded data files: a main table and one for the notices text, looked up by file name.
file(GLOB AUROLEN_RESOURCE_FILES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/resources/*.bin
     ${CMAKE_SOURCE_DIR}/resources/*.ttf
     ${CMAKE_SOURCE_DIR}/resources/*.jpg
     ${CMAKE_SOURCE_DIR}/resources/*.png)
if(NOT AUROLEN_RESOURCE_FILES)
    set(AUROLEN_RESOURCE_FILES ${CMAKE_SOURCE_DIR}/resources/placeholder.txt)
endif()
juce_add_binary_data(AurolenData HEADER_NAME AurolenData.h NAMESPACE AurolenData
                     SOURCES ${AUROLEN_RESOURCE_FILES})
set_target_properties(AurolenData PROPERTIES POSITION_INDEPENDENT_CODE ON)

file(GLOB AUROLEN_NOTICE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/THIRD-PARTY-NOTICES.txt)
if(NOT AUROLEN_NOTICE_FILES)
    set(AUROLEN_NOTICE_FILES ${CMAKE_SOURCE_DIR}/resources/placeholder.txt)
endif()
juce_add_binary_data(AurolenNotices HEADER_NAME AurolenNotices.h NAMESPACE AurolenNotices
                     SOURCES ${AUROLEN_NOTICE_FILES})
set_target_properties(AurolenNotices PROPERTIES POSITION_INDEPENDENT_CODE ON)
