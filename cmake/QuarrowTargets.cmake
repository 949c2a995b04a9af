# One function per kind of target, so every target of the project gets the same settings.
# Sources are the folder's *.cpp files (plus those of the SUBFOLDERS named), found again whenever
# a file is added or removed; a folder without sources makes no target yet.
#
#   quarrow_library(<folder> [PRECOMPILED] [SUBFOLDERS ...] [DEPENDS ...])
#       A static library named after its folder ("ui/controls" becomes "ui_controls"). PRECOMPILED
#       compiles the standard library's common headers once for it (for the libraries of many units).
#   quarrow_tests(<folder> [SUBFOLDERS ...] [DEPENDS ...] [ENVIRONMENT VAR=value ...])
#       One GoogleTest executable for tests/<folder>, every test labelled with the folder
#       ("game/map" becomes the label "game-map") and given the time limit of a CASE; ENVIRONMENT
#       sets its variables for every test; SERIAL_SUITE names one test suite that runs as a single
#       test "<label>.<suite>" alone (for tests that need the display's focus to themselves), with the
#       time limit of a SUITE. TARGET names the executable in place of "test_<label>", for a second test
#       program under one label. Every test program is compiled with the tests' precompiled headers
#       (quarrow_test_headers).
#   quarrow_test_kind(<kind> <test>...)
#       Gives the tests the time limit of their kind (below).
#   quarrow_test_headers(<target>)
#       Compiles <target> with the precompiled headers of the test programs: GoogleTest, GoogleMock and
#       the standard library's common headers, made once and shared by every target of the same flags.
#   quarrow_benchmark(<name> SOURCES ... [DEPENDS ...])
#       A Google Benchmark executable, built with everything else and never run by ctest. The
#       benchmarks share precompiled headers as the test programs do.
#   quarrow_executable(<name> SOURCES ... [DEPENDS ...])
#   quarrow_full_debug_info(<target>)
#       Keeps full debug information in the test build, which otherwise carries line tables only: for
#       the crash reporter and the programs whose parameters and locals its tests read back. Such a
#       target makes precompiled headers of its own where others share theirs (quarrow_test_headers).
#   quarrow_test_only(<target>...)
#       Marks targets that only test programs and benchmarks may link.
#   quarrow_check_shipped(<target>)
#       Fails the configuration when a target marked test-only is among the libraries <target> links,
#       directly or through others.

# ctest's time limit is the suite's only wall-clock limit: it makes a test that hangs fail. The tests
# themselves wait for what they can observe and count frames, never seconds. One limit per kind of test,
# well above the longest run of its kind on a machine whose processors are all kept busy, and three times
# that under the sanitizers:
#   CASE     one case of a test program
#   SUITE    the cases of a program run together as one test (a SERIAL_SUITE, a filter)
#   PROGRAM  a program run whole: a test program of its own, or the shipped game driven from outside
#   ROUTE    a whole route: the play-through's twin and its first start, the media generator's game run
# Tests that drive a real program from outside get the limit as QUARROW_TEST_TIMEOUT too, so that they
# end the run themselves a little before it and report the step they were at.
set(QUARROW_TIMEOUT_CASE 900)
set(QUARROW_TIMEOUT_SUITE 1200)
set(QUARROW_TIMEOUT_PROGRAM 1200)
set(QUARROW_TIMEOUT_ROUTE 2700)
if(QUARROW_SANITIZE)
    foreach(kind CASE SUITE PROGRAM ROUTE)
        math(EXPR QUARROW_TIMEOUT_${kind} "${QUARROW_TIMEOUT_${kind}} * 3")
    endforeach()
endif()

function(quarrow_test_kind kind)
    if(NOT DEFINED QUARROW_TIMEOUT_${kind})
        message(FATAL_ERROR "quarrow_test_kind: no kind ${kind} (CASE, SUITE, PROGRAM, ROUTE)")
    endif()
    set_tests_properties(${ARGN} PROPERTIES TIMEOUT ${QUARROW_TIMEOUT_${kind}})
endfunction()

# The variables of a headless test run (as ./scripts/test exports them), for the ENVIRONMENT of tests
# that start the engine, sound or message boxes: a bare ctest run then never reaches a sound card, never
# waits on a message box and draws on the software OpenGL driver.
# LP_NUM_THREADS=0: the software OpenGL driver rasterises on the drawing thread, since the tests run side
# by side on every core (the driver-threads label unsets it to run with the driver's own threads).
set(QUARROW_HEADLESS_ENVIRONMENT ALSOFT_DRIVERS=null QUARROW_UNATTENDED=1 LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=0)

# Warnings and floating point behaviour for the project's own code. No flag that relaxes
# IEEE arithmetic: the puzzle rules compare floats exactly.
function(quarrow_apply_settings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -ffp-contract=off)
    # g++ 12 at -O3 reports overlapping copies inside the standard library's own string concatenation
    # (a known false positive of -Wrestrict): it would fail Release builds of correct code. Through the
    # precompiled headers it reports the same concatenation at -O2 as copies out of bounds or past the
    # end (the same compiler fault, under -Warray-bounds, -Wstringop-overflow and -Wstringop-overread).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict -Wno-array-bounds -Wno-stringop-overflow
            -Wno-stringop-overread)
    endif()
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    # The test build carries line tables only (file, line and function of every address: enough for
    # stacks, sanitizer reports and profiles), at about half the compile time of full debug information.
    # Targets whose tests read parameters and locals back from DWARF keep it: quarrow_full_debug_info.
    target_compile_options(${target} PRIVATE
        "$<$<AND:$<CONFIG:RelWithDebInfo>,$<NOT:$<BOOL:$<TARGET_PROPERTY:QUARROW_FULL_DEBUG_INFO>>>>:-g1>")
endfunction()

# Keeps full debug information (types, parameters, locals, globals) for <target> in every build type.
function(quarrow_full_debug_info target)
    set_target_properties(${target} PROPERTIES QUARROW_FULL_DEBUG_INFO ON)
endfunction()

# Precompiled headers pay where many units include the same large headers: the test framework's above
# all (a short test's unit spends most of its time in them) and the standard library's. The compiler
# refuses a precompiled header made with other options (and -Werror turns its warning into an error),
# so a shared one serves only targets of the same options; quarrow_full_debug_info makes its own.
set(QUARROW_STANDARD_HEADERS <algorithm> <array> <atomic> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
    <filesystem> <fstream> <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string>
    <string_view> <unordered_map> <utility> <vector>)

# The target <host> (made on the first call, from an empty unit) precompiles the headers; <target> uses
# them, once its folder's CMakeLists.txt has run: a target given full debug information makes its own.
function(quarrow_shared_headers target host)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL quarrow_attach_shared_headers [[${target}]] [[${host}]] ${ARGN})")
endfunction()

function(quarrow_attach_shared_headers target host)
    get_property(headers GLOBAL PROPERTY ${host}_HEADERS)
    get_target_property(full ${target} QUARROW_FULL_DEBUG_INFO)
    if(full)
        target_precompile_headers(${target} PRIVATE ${headers})
        return()
    endif()
    if(NOT TARGET ${host})
        set(unit "${PROJECT_BINARY_DIR}/${host}.cpp")
        if(NOT EXISTS "${unit}")
            file(WRITE "${unit}" "// Only the precompiled headers of ${host} are made from this unit.\n")
        endif()
        add_library(${host} OBJECT "${unit}")
        quarrow_apply_settings(${host})
        target_link_libraries(${host} PRIVATE ${ARGN})
        target_precompile_headers(${host} PRIVATE ${headers})
        quarrow_test_only(${host})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${host})
endfunction()

set_property(GLOBAL PROPERTY quarrow_test_pch_HEADERS <gtest/gtest.h> <gmock/gmock.h> ${QUARROW_STANDARD_HEADERS})
set_property(GLOBAL PROPERTY quarrow_bench_pch_HEADERS <benchmark/benchmark.h> ${QUARROW_STANDARD_HEADERS})

function(quarrow_test_headers target)
    quarrow_shared_headers(${target} quarrow_test_pch GTest::gtest GTest::gmock)
endfunction()

function(quarrow_folder_sources out)
    set(patterns "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    foreach(sub IN LISTS ARGN)
        list(APPEND patterns "${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp")
    endforeach()
    file(GLOB sources CONFIGURE_DEPENDS ${patterns})
    # A folder's main.cpp is the entry of an executable, never part of its library.
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    list(SORT sources)
    set(${out} "${sources}" PARENT_SCOPE)
endfunction()

function(quarrow_library folder)
    cmake_parse_arguments(ARG "PRECOMPILED" "" "SUBFOLDERS;DEPENDS" ${ARGN})
    string(REPLACE "/" "_" target "${folder}")
    quarrow_folder_sources(sources ${ARG_SUBFOLDERS})
    if(NOT sources)
        return()
    endif()
    add_library(${target} STATIC ${sources})
    quarrow_apply_settings(${target})
    if(ARG_DEPENDS)
        target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
    endif()
    if(ARG_PRECOMPILED)
        target_precompile_headers(${target} PRIVATE ${QUARROW_STANDARD_HEADERS})
    endif()
endfunction()

function(quarrow_executable name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    quarrow_apply_settings(${name})
    if(ARG_DEPENDS)
        target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
    endif()
endfunction()

function(quarrow_tests folder)
    cmake_parse_arguments(ARG "" "TARGET" "SUBFOLDERS;DEPENDS;SERIAL_SUITE;ENVIRONMENT" ${ARGN})
    string(REPLACE "/" "-" label "${folder}")
    set(target "test_${label}")
    if(ARG_TARGET)
        set(target "${ARG_TARGET}")
    endif()
    quarrow_folder_sources(sources ${ARG_SUBFOLDERS})
    if(NOT sources)
        return()
    endif()
    add_executable(${target} ${sources})
    quarrow_apply_settings(${target})
    target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main)
    quarrow_test_headers(${target})
    # Test data stands beside the tests; pictures a person should look at go to test-output.
    target_compile_definitions(${target} PRIVATE
        QUARROW_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
        QUARROW_TEST_OUTPUT_DIR="${PROJECT_BINARY_DIR}/test-output/${label}")
    set(properties LABELS "${label}")
    # Each serial suite runs as one test alone; the discovered tests leave them out.
    set(filter "")
    set(excluded "")
    foreach(suite IN LISTS ARG_SERIAL_SUITE)
        string(APPEND excluded ":${suite}.*")
        add_test(NAME ${label}.${suite} COMMAND ${target} --gtest_filter=${suite}.*
            WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
        set_tests_properties(${label}.${suite} PROPERTIES ${properties} RUN_SERIAL TRUE
            TIMEOUT ${QUARROW_TIMEOUT_SUITE})
        if(ARG_ENVIRONMENT)
            set_tests_properties(${label}.${suite} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
        endif()
    endforeach()
    if(excluded)
        string(SUBSTRING "${excluded}" 1 -1 excluded)
        set(filter TEST_FILTER "-${excluded}")
    endif()
    gtest_discover_tests(${target}
        WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
        ${filter}
        PROPERTIES ${properties} TIMEOUT ${QUARROW_TIMEOUT_CASE}
        TEST_LIST ${target}_TESTS
        DISCOVERY_TIMEOUT 60)
    if(ARG_ENVIRONMENT)
        # The discovery's property list loses the separators of a list value on its way through the
        # build step, so the environment goes onto the discovered tests in a file ctest reads after
        # theirs.
        set(environment_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake")
        file(WRITE "${environment_file}"
            "if(${target}_TESTS)\n"
            "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT [==[${ARG_ENVIRONMENT}]==])\n"
            "endif()\n")
        set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${environment_file}")
    endif()
endfunction()

function(quarrow_benchmark name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    quarrow_apply_settings(${name})
    target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark benchmark::benchmark_main)
    quarrow_shared_headers(${name} quarrow_bench_pch benchmark::benchmark)
endfunction()

function(quarrow_test_only)
    set_property(GLOBAL APPEND PROPERTY QUARROW_TEST_ONLY_TARGETS ${ARGN})
endfunction()

# Every target the libraries of <target> name, directly or through the ones they link, into <out>.
function(quarrow_linked_targets target out)
    set(found "")
    set(pending "${target}")
    while(pending)
        list(POP_FRONT pending current)
        if(NOT TARGET "${current}")
            continue()
        endif()
        get_target_property(imported "${current}" IMPORTED)
        set(links "")
        if(NOT imported)
            get_target_property(direct "${current}" LINK_LIBRARIES)
            if(direct)
                list(APPEND links ${direct})
            endif()
        endif()
        get_target_property(interface "${current}" INTERFACE_LINK_LIBRARIES)
        if(interface)
            list(APPEND links ${interface})
        endif()
        foreach(link IN LISTS links)
            if(TARGET "${link}" AND NOT link IN_LIST found)
                list(APPEND found "${link}")
                list(APPEND pending "${link}")
            endif()
        endforeach()
    endwhile()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

function(quarrow_check_shipped target)
    get_property(test_only GLOBAL PROPERTY QUARROW_TEST_ONLY_TARGETS)
    quarrow_linked_targets(${target} linked)
    foreach(link IN LISTS linked)
        if(link IN_LIST test_only)
            message(FATAL_ERROR "${target} ships, yet links the test-only target ${link}")
        endif()
    endforeach()
endfunction()
