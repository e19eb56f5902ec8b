if(TARNWICK_FUZZ)
    # The fuzz build makes only the fuzz targets.
    function(tarnwick_add_test name)
    endfunction()
    return()
endif()

# GoogleTest from Debian's sources, built with the project's own compiler (native or MinGW).
enable_testing()
set(TARNWICK_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${TARNWICK_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# tarnwick_add_test(NAME SOURCES ... LIBS ...): one test program, one ctest entry.
# Under the win64 preset ctest runs it through wine (the toolchain's emulator).
function(tarnwick_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        TARNWICK_FIXTURES="${TARNWICK_FIXTURES}"
        TARNWICK_TESTDATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
    add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
endfunction()
