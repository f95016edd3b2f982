find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
# The benchmarks build their fixtures with the tests' builders.
if(ORVEX_BUILD_TESTS OR ORVEX_BUILD_BENCH)
  find_package(GTest REQUIRED)
endif()
if(ORVEX_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()

# Tests of one folder go into one executable; CTest sees every case.
function(orvex_add_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} orvex_test_support GTest::gtest_main orvex_warnings)
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# Test cases of `target` matching the gtest `filter` run again as an unprivileged user when the
# suite runs as root, since root reads and writes through file and folder permissions.
function(orvex_add_unprivileged_test name target filter)
  add_test(NAME ${name}
    COMMAND ${PROJECT_SOURCE_DIR}/tests/control/run-unprivileged.sh $<TARGET_FILE:${target}>
            --gtest_filter=${filter})
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()
