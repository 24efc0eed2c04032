# The Debian package `make package` made: its contents and metadata, its plug-ins loaded by real
# hosts from the unpacked tree, a real installation where that is allowed (CI), and the update
# path run on it (aurolen_package_tests).
set(AUROLEN_PACKAGE_DIR "${CMAKE_SOURCE_DIR}/build/package" CACHE PATH "Folder of the Debian package under test")
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE package_arch OUTPUT_STRIP_TRAILING_WHITESPACE)
set(AUROLEN_PACKAGE_FILE "${AUROLEN_PACKAGE_DIR}/gyrelle-aurolen_${PROJECT_VERSION}_${package_arch}.deb")

add_test(NAME package.contents
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/package_contents.sh ${AUROLEN_PACKAGE_FILE} ${PROJECT_VERSION})
add_test(NAME package.hosts COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/package_hosts.sh ${AUROLEN_PACKAGE_FILE})
# Installs into /usr: only as root with CI=true, and alone, so no other test sees the system copy.
add_test(NAME package.apt_install COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/package_apt.sh ${AUROLEN_PACKAGE_FILE})
set_tests_properties(package.contents package.hosts PROPERTIES LABELS package TIMEOUT 300)
set_tests_properties(package.apt_install PROPERTIES LABELS package TIMEOUT 600 RUN_SERIAL TRUE SKIP_RETURN_CODE 77)

if(TARGET aurolen_package_tests)
    target_sources(aurolen_package_tests PRIVATE
        ${CMAKE_SOURCE_DIR}/tests/update/UpdateTestServer.cpp ${CMAKE_SOURCE_DIR}/tests/update/TestTrust.cpp)
    target_compile_definitions(aurolen_package_tests PRIVATE
        AUROLEN_PACKAGE_FILE="${AUROLEN_PACKAGE_FILE}" AUROLEN_UPDATE_SIGN="$<TARGET_FILE:update_sign>")
    add_dependencies(aurolen_package_tests update_sign)
endif()
