# Helpers that give every folder the same shape: one library per src/ folder, one test program per
# tests/ folder, one benchmark program per bench/ file group.

set(KESTRUNE_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)

# KESTRUNE_PCH: the libraries share one precompiled header of the standard headers most of their
# files include, and the test programs another that adds GoogleTest. Each is compiled once, by a
# target of its own that the others reuse it from, so its flags are the libraries' (or the tests')
# own. A source given compile options of its own (another language standard, another optimisation)
# is compiled without it, since the header would not fit it.
option(KESTRUNE_PCH "Compile the libraries and the tests with their shared precompiled headers" ON)
set(KESTRUNE_PCH_STD_HEADERS <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstddef>
  <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <functional> <limits> <map> <memory> <mutex>
  <optional> <set> <string> <string_view> <thread> <unordered_map> <utility> <vector>)
set(KESTRUNE_PCH_TEST_HEADERS ${KESTRUNE_PCH_STD_HEADERS} <fstream> <sstream> <gtest/gtest.h>)
# Given to the precompiled headers' makers and users alike. -fpch-preprocess: the compiler cache hashes
# the header only when the preprocessed output names it. -pthread: most targets have it from the
# libraries they link (it defines _REENTRANT, which a header must be compiled with to fit them).
set(KESTRUNE_PCH_OPTIONS $<$<COMPILE_LANGUAGE:CXX>:-fpch-preprocess> $<$<COMPILE_LANGUAGE:CXX>:-pthread>)

# _kestrune_use_pch(<target> <donor>): <target>'s C++ sources take <donor>'s precompiled header,
# except those given COMPILE_OPTIONS of their own anywhere in the folder (checked once the folder's
# CMakeLists.txt has been read, since those options are set after the target is made).
function(_kestrune_use_pch target donor)
  target_precompile_headers(${target} REUSE_FROM ${donor})
  target_compile_options(${target} PRIVATE ${KESTRUNE_PCH_OPTIONS})
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _kestrune_pch_skip_own_options [[${target}]])")
endfunction()

function(_kestrune_pch_skip_own_options target)
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    get_source_file_property(options ${source} COMPILE_OPTIONS)
    if(options)
      set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# _kestrune_pch_donor(<donor> <kind> <headers...>): the target that compiles one shared precompiled
# header: an object library with the libraries' flags (kind LIBRARY) or a program with the tests'
# (kind TEST: position-independent like a program, at the tests' optimisation). Made once, by the
# first folder that asks.
function(_kestrune_pch_donor donor kind)
  if(TARGET ${donor})
    return()
  endif()
  set(stub ${PROJECT_BINARY_DIR}/pch/${donor}.cpp)
  if(kind STREQUAL "TEST")
    file(CONFIGURE OUTPUT ${stub} CONTENT "int main() { return 0; }\n")
    add_executable(${donor} ${stub})
    target_compile_options(${donor} PRIVATE ${KESTRUNE_WARNINGS} ${KESTRUNE_TEST_COMPILE_OPTIONS})
    target_link_libraries(${donor} PRIVATE GTest::gtest Threads::Threads)
    target_link_options(${donor} PRIVATE -no-pie)
  else()
    file(CONFIGURE OUTPUT ${stub} CONTENT "// The libraries' precompiled header is compiled for this target.\n")
    add_library(${donor} OBJECT ${stub})
    target_compile_options(${donor} PRIVATE ${KESTRUNE_WARNINGS})
    target_link_libraries(${donor} PRIVATE Threads::Threads)
  endif()
  foreach(header ${ARGN})
    target_precompile_headers(${donor} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${header}>)
  endforeach()
  target_compile_options(${donor} PRIVATE ${KESTRUNE_PCH_OPTIONS})
endfunction()

# kestrune_library(<target> [RECURSE] [DEPS <targets...>])
# Builds the .cpp files of the current folder (not its sub-folders; with RECURSE, its sub-folders' as
# well, for a layer whose sub-folders are parts of one library) into <target>. Headers are included
# from src/ ("core/trace_print.h"). A folder with no .cpp yet is an INTERFACE library.
function(kestrune_library target)
  cmake_parse_arguments(ARG "RECURSE" "" "DEPS" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  endif()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(${target} PRIVATE ${KESTRUNE_WARNINGS})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} Threads::Threads)
    if(KESTRUNE_PCH)
      _kestrune_pch_donor(ks_library_pch LIBRARY ${KESTRUNE_PCH_STD_HEADERS})
      _kestrune_use_pch(${target} ks_library_pch)
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS} Threads::Threads)
  endif()
endfunction()

# Options added to the compilation of the test programs' and benchmarks' own sources, after the build
# type's flags (scripts/test gives -O0: a sanitized test file compiles in about two thirds of the time
# at -O0 as at -O1, and the code under test keeps the tree's optimisation; benchmarks built there are
# only kept compiling, never timed).
set(KESTRUNE_TEST_COMPILE_OPTIONS "" CACHE STRING "Extra compile options of the test and benchmark programs' own sources")

# KESTRUNE_TEST_PER_PROGRAM: CTest runs each test program once, whole, instead of each of its tests in
# a process of its own. scripts/test sets it: a sanitized test process costs about half a CPU-second
# before its first test, so 1,400 of them took more CPU than the tests themselves.
option(KESTRUNE_TEST_PER_PROGRAM "CTest runs each test program whole" OFF)

# KESTRUNE_UNITY_TESTS: each test program's files are compiled together, sixteen to a unit (scripts/test
# sets it). A test file spends most of its compile time generating the same standard-library and
# GoogleTest code as every other file of its program: compiled together, a program's files take a
# fifth to a half of their time one by one. Off by default, so that a change to one test file
# recompiles that file alone.
option(KESTRUNE_UNITY_TESTS "Compile each test program's files together" OFF)

# kestrune_test(<target> [EACH_TEST] [SEPARATE_FILES] [COST <seconds>...] [PARTS <name> <filter>...] LIBS <targets...>)
# One GoogleTest program from the .cpp files of the current tests/ folder, known to CTest test by test
# (or, with KESTRUNE_TEST_PER_PROGRAM, as one test; EACH_TEST keeps a program whose tests need a
# process each test by test). A test known by itself is named <target>.<suite>.<case>.
# SEPARATE_FILES keeps a program whose files give file-local helpers the same names out of the
# KESTRUNE_UNITY_TESTS units: its files are compiled one by one.
# With KESTRUNE_TEST_PER_PROGRAM:
# - COST is the program's time in seconds on one core, so that CTest starts the longest programs
#   first in a tree that has no times of an earlier run (a fresh clone, as CI builds).
# - PARTS runs a long program as several CTest entries that can run side by side: <target>.<name>
#   with --gtest_filter=<filter> for each part, and <target>.rest with every test no part names. COST
#   then gives one time per part and the rest's last. A part whose filter names no test fails.
function(kestrune_test target)
  cmake_parse_arguments(ARG "EACH_TEST;SEPARATE_FILES" "" "LIBS;COST;PARTS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  # Every test program draws with the tests' own fonts only (tests/support/hermetic_fonts.cpp).
  add_executable(${target} ${sources} $<TARGET_OBJECTS:ks_test_fonts>)
  target_compile_options(${target} PRIVATE ${KESTRUNE_WARNINGS} ${KESTRUNE_TEST_COMPILE_OPTIONS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # A test program needs no address randomisation: linked at a fixed address, a sanitized one carries
  # no table of load-time relocations (about a quarter of its size) and starts without applying it.
  target_link_options(${target} PRIVATE -no-pie)
  if(KESTRUNE_PCH)
    _kestrune_pch_donor(ks_test_pch TEST ${KESTRUNE_PCH_TEST_HEADERS})
    _kestrune_use_pch(${target} ks_test_pch)
  endif()
  if(KESTRUNE_UNITY_TESTS AND NOT ARG_SEPARATE_FILES)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    # A fixture in a file's anonymous namespace is the test's base; included into a unit, the file
    # reads to the compiler as a header, which it warns about.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  if(KESTRUNE_TEST_PER_PROGRAM AND NOT ARG_EACH_TEST)
    set(entries "")
    set(filters "")
    set(named "")
    set(parts ${ARG_PARTS})
    list(LENGTH parts n)
    while(n GREATER 1)
      list(POP_FRONT parts part filter)
      list(APPEND entries ${target}.${part})
      list(APPEND filters "--gtest_filter=${filter}")
      string(APPEND named "${filter}:")
      list(LENGTH parts n)
    endwhile()
    if(n EQUAL 1)
      message(FATAL_ERROR "kestrune_test(${target}): PARTS takes pairs of a name and a filter")
    endif()
    if(entries)
      string(REGEX REPLACE ":$" "" named "${named}")
      list(APPEND entries ${target}.rest)
      list(APPEND filters "--gtest_filter=-${named}")
    else()
      set(entries ${target})
      set(filters "")
    endif()
    foreach(entry ${entries})
      list(POP_FRONT filters filter)
      list(POP_FRONT ARG_COST cost)
      add_test(NAME ${entry} COMMAND ${target} ${filter} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      set_tests_properties(${entry} PROPERTIES ENVIRONMENT "KESTRUNE_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp"
        TIMEOUT 1800)
      if(filter)
        set_tests_properties(${entry} PROPERTIES FAIL_REGULAR_EXPRESSION "Running 0 tests from")
      endif()
      if(cost)
        set_tests_properties(${entry} PROPERTIES COST ${cost})
      endif()
    endforeach()
  else()
    gtest_discover_tests(${target} TEST_PREFIX ${target}. WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES ENVIRONMENT "KESTRUNE_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp"
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# KESTRUNE_BENCH_LINK: the benchmark programs are linked. scripts/test turns it off: its sanitized
# tree only keeps the benchmarks' sources compiling, and their 48 linked programs took a third of the
# tree's disk (about 5 GB) for nothing that tree runs.
option(KESTRUNE_BENCH_LINK "Link the benchmark programs (off: their sources are compiled only)" ON)

# kestrune_bench(<target> SOURCES <files...> LIBS <targets...>)
# A Google Benchmark program; built with the tree, never run by scripts/test. Without
# KESTRUNE_BENCH_LINK, an object library of the same sources and compile options.
function(kestrune_bench target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(KESTRUNE_BENCH_LINK)
    add_executable(${target} ${ARG_SOURCES})
  else()
    add_library(${target} OBJECT ${ARG_SOURCES})
  endif()
  target_compile_options(${target} PRIVATE ${KESTRUNE_WARNINGS} ${KESTRUNE_TEST_COMPILE_OPTIONS})
  if(KESTRUNE_SANITIZE AND NOT KESTRUNE_BENCH_LINK)
    # Objects that are never linked need no instrumentation: about a third of their compile time.
    target_compile_options(${target} PRIVATE -fno-sanitize=all)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# KESTRUNE_SANITIZE: a comma-separated list of sanitizers ("address,undefined") that the whole tree
# is built and linked with. Undefined behaviour stops the program instead of being reported and
# passed over, so a test that runs into it fails.
set(KESTRUNE_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined")
if(KESTRUNE_SANITIZE)
  add_compile_options(-fsanitize=${KESTRUNE_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${KESTRUNE_SANITIZE})
  # The undefined-behaviour checks leave out null and alignment: with AddressSanitizer a null access
  # still stops the program (a SEGV report), and the two checks guard every pointer access, which cost
  # about two fifths of a sanitized file's compile time.
  if(KESTRUNE_SANITIZE MATCHES "(^|,)undefined(,|$)")
    add_compile_options(-fno-sanitize=null,alignment)
  endif()
endif()

# kestrune_embed_resources(<target> NAME <name> [PNG <id> <file>]... [NAMED <key> <file>]...)
# Compiles the files into <target> as a resource table and generates "<name>_resources.h" (on the
# target's include path) declaring register_<name>_resources(), which hands the table to the graphics
# layer's resource lookup (ResourcePng by numeric id, ResourceNamed by key). Call it once at start-up.
function(kestrune_embed_resources target)
  cmake_parse_arguments(ARG "" "NAME" "" ${ARGN})
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/resources_${ARG_NAME})
  set(entries "")
  set(arrays "")
  set(index 0)
  set(rest ${ARG_UNPARSED_ARGUMENTS})
  list(LENGTH rest n)
  while(n GREATER 0)
    list(POP_FRONT rest kind key file)
    if(NOT IS_ABSOLUTE ${file})
      set(file ${CMAKE_CURRENT_SOURCE_DIR}/${file})
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
    file(READ ${file} hex HEX)
    string(LENGTH "${hex}" hex_len)
    math(EXPR size "${hex_len} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(APPEND arrays "alignas(8) const unsigned char k${index}[${size}] = {${bytes}};\n")
    if(kind STREQUAL "PNG")
      string(APPEND entries "    {${key}, nullptr, k${index}, ${size}},\n")
    elseif(kind STREQUAL "NAMED")
      string(APPEND entries "    {0, \"${key}\", k${index}, ${size}},\n")
    else()
      message(FATAL_ERROR "kestrune_embed_resources: PNG or NAMED expected, got ${kind}")
    endif()
    math(EXPR index "${index} + 1")
    list(LENGTH rest n)
  endwhile()
  file(WRITE ${out_dir}/${ARG_NAME}_resources.h.in
    "#pragma once\n// Generated by kestrune_embed_resources; do not edit.\nvoid register_${ARG_NAME}_resources();\n")
  configure_file(${out_dir}/${ARG_NAME}_resources.h.in ${out_dir}/${ARG_NAME}_resources.h COPYONLY)
  file(WRITE ${out_dir}/${ARG_NAME}_resources.cpp.in
    "// Generated by kestrune_embed_resources; do not edit.\n#include \"${ARG_NAME}_resources.h\"\n\n"
    "#include \"platform/gfx/resources.h\"\n\nnamespace {\n${arrays}\n"
    "const platform::gfx::ResourceEntry kEntries[] = {\n${entries}};\n}  // namespace\n\n"
    "void register_${ARG_NAME}_resources() { platform::gfx::RegisterResources(kEntries); }\n")
  configure_file(${out_dir}/${ARG_NAME}_resources.cpp.in ${out_dir}/${ARG_NAME}_resources.cpp COPYONLY)
  target_sources(${target} PRIVATE ${out_dir}/${ARG_NAME}_resources.cpp)
  target_include_directories(${target} PRIVATE ${out_dir})
endfunction()
