# The product's version is kept only in product/VERSION. This writes DIR/productversion.h for
# the programs and their version resources: TARNWICK_VERSION ("2.26") and
# TARNWICK_VERSION_NUMBERS (2,26,0,0), and sets TARNWICK_VERSION in the caller.
function(tarnwick_version_header dir)
    set(source ${CMAKE_SOURCE_DIR}/product/VERSION)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(STRINGS ${source} version LIMIT_COUNT 1)
    string(REPLACE "." ";" parts "${version}")
    list(APPEND parts 0 0 0 0)
    list(SUBLIST parts 0 4 parts)
    list(JOIN parts "," numbers)
    file(CONFIGURE OUTPUT ${dir}/productversion.h
         CONTENT "// Generated from product/VERSION.\n#pragma once\n\n#define TARNWICK_VERSION \"${version}\"\n#define TARNWICK_VERSION_NUMBERS ${numbers}\n")
    set(TARNWICK_VERSION ${version} PARENT_SCOPE)
endfunction()
