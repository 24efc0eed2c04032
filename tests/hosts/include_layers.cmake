# Includes point only down the layers (or sideways within a folder).
add_test(NAME layers.includes COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-layers.sh ${CMAKE_SOURCE_DIR})
set_tests_properties(layers.includes PROPERTIES LABELS layers TIMEOUT 30)
