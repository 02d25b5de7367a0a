# Shared build settings for every target of the project.
add_library(ringpeg_warnings INTERFACE)
target_compile_options(ringpeg_warnings INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wno-missing-field-initializers>
  $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)

# ringpeg_library(name SOURCES ... DEPS ...): a static library whose headers are included from the
# repository root ("engine/core/node.h").
function(ringpeg_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ringpeg_warnings)
endfunction()

# ringpeg_test(name SOURCES ... DEPS ... [TIMEOUT s] [LABELS ...]): one GoogleTest program,
# registered with CTest under its own name, warnings on and a time-out so a hang fails the run.
function(ringpeg_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ringpeg_test_support GTest::gtest GTest::gtest_main ringpeg_warnings)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "RINGPEG_SOURCE_DIR=${PROJECT_SOURCE_DIR};RINGPEG_BINARY_DIR=${PROJECT_BINARY_DIR}")
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# ringpeg_bench(name SOURCES ... DEPS ...): one Google Benchmark program.
function(ringpeg_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main ringpeg_warnings)
endfunction()
