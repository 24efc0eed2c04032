find_package(JUCE CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(FLAC REQUIRED IMPORTED_TARGET flac)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(MYSOFA IMPORTED_TARGET libmysofa)

# The plug-in reads SOFA files with libmysofa linked in statically, so its bundles need no
# libmysofa at run time; zlib, which libmysofa inflates with, is on every desktop.
find_path(MYSOFA_INCLUDE_DIR mysofa.h REQUIRED)
find_library(MYSOFA_STATIC_LIBRARY NAMES libmysofa.a REQUIRED)
find_package(ZLIB REQUIRED)
add_library(MysofaStatic STATIC IMPORTED)
set_target_properties(MysofaStatic PROPERTIES
    IMPORTED_LOCATION ${MYSOFA_STATIC_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${MYSOFA_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES "ZLIB::ZLIB;m")
