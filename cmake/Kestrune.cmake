# Helpers that give every folder the same shape: one library per src/ folder, one test program per
# tests/ folder, one benchmark program per bench/ file group.

set(KESTRUNE_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)

# kestrune_library(<target> [DEPS <targets...>])
# Builds the .cpp files of the current folder (not its sub-folders) into <target>. Headers are
# included from src/ ("core/trace_print.h"). A folder with no .cpp yet is an INTERFACE library.
function(kestrune_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(${target} PRIVATE ${KESTRUNE_WARNINGS})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS} Threads::Threads)
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS} Threads::Threads)
  endif()
endfunction()

# kestrune_test(<target> LIBS <targets...>)
# One GoogleTest program from the .cpp files of the current tests/ folder, discovered by CTest.
function(kestrune_test target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_compile_options(${target} PRIVATE ${KESTRUNE_WARNINGS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "KESTRUNE_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp"
    DISCOVERY_TIMEOUT 60)
endfunction()

# kestrune_bench(<target> SOURCES <files...> LIBS <targets...>)
# A Google Benchmark program; built with the tree, never run by scripts/test.
function(kestrune_bench target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${KESTRUNE_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# KESTRUNE_SANITIZE: a comma-separated list of sanitizers ("address,undefined") that the whole tree
# is built and linked with. Undefined behaviour stops the program instead of being reported and
# passed over, so a test that runs into it fails.
set(KESTRUNE_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined")
if(KESTRUNE_SANITIZE)
  add_compile_options(-fsanitize=${KESTRUNE_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${KESTRUNE_SANITIZE})
endif()
