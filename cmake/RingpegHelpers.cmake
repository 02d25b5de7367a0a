# Shared build settings for every target of the project.
add_library(ringpeg_warnings INTERFACE)
target_compile_options(ringpeg_warnings INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wno-missing-field-initializers>
  $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)
# The ci preset keeps the build free of warnings: any warning fails it.
if(RINGPEG_WERROR)
  target_compile_options(ringpeg_warnings INTERFACE $<$<CXX_COMPILER_ID:GNU,Clang>:-Werror>)
endif()

# ringpeg_library(name SOURCES ... DEPS ...): a static library whose headers are included from the
# repository root ("engine/core/node.h").
function(ringpeg_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ringpeg_warnings)
endfunction()

# ringpeg_test(name SOURCES ... DEPS ... [IN program] [TIMEOUT s] [LABELS ...]): one GoogleTest
# program, registered with CTest under its own name, warnings on and a time-out so a hang fails
# the run. With IN, the sources join the test program `program` instead (made on first use), so
# the tests of a folder link once; CTest still runs `name` on its own, as that program filtered
# to the suites its sources define, so each test keeps its name, time-out and labels.
function(ringpeg_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT;IN" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  # The game speaks the system's language: tests speak English unless they choose another.
  set(env "RINGPEG_SOURCE_DIR=${PROJECT_SOURCE_DIR};RINGPEG_BINARY_DIR=${PROJECT_BINARY_DIR};LANGUAGE=;LC_ALL=;LC_MESSAGES=;LANG=C.UTF-8")
  if(ARG_IN)
    # Named for scripts that build only the programs the tests they pick run (scripts/test.sh).
    list(APPEND env "RINGPEG_TEST_PROGRAM=${ARG_IN}")
    if(NOT TARGET ${ARG_IN})
      add_executable(${ARG_IN})
      target_link_libraries(${ARG_IN} PRIVATE ringpeg_test_support GTest::gtest GTest::gtest_main ringpeg_warnings)
    endif()
    target_sources(${ARG_IN} PRIVATE ${ARG_SOURCES})
    target_link_libraries(${ARG_IN} PRIVATE ${ARG_DEPS})
    ringpeg_test_filter(${ARG_IN} filter ${ARG_SOURCES})
    add_test(NAME ${name} COMMAND ${ARG_IN} --gtest_filter=${filter} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  else()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} ringpeg_test_support GTest::gtest GTest::gtest_main ringpeg_warnings)
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${env}")
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()

# ringpeg_test_filter(program out source...): the --gtest_filter that selects the suites the
# sources define (TEST, TEST_F and TEST_P, the last under any instantiation). A suite another test
# of the same program already defines would run twice and make the two tests one: that is an
# error, as is a source that defines none. The build re-reads a source when it changes.
function(ringpeg_test_filter program out)
  get_property(taken TARGET ${program} PROPERTY RINGPEG_SUITES)
  set(patterns "")
  foreach(src ${ARGN})
    set(path ${CMAKE_CURRENT_SOURCE_DIR}/${src})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    file(READ ${path} text)
    string(REGEX MATCHALL "(^|\n)[ \t]*TEST(_F|_P)?\\([ \t\r\n]*[A-Za-z0-9_]+" hits "${text}")
    if(NOT hits)
      message(FATAL_ERROR "${src} defines no test suite for ${program}")
    endif()
    foreach(hit ${hits})
      string(REGEX REPLACE ".*TEST(_F|_P)?\\([ \t\r\n]*([A-Za-z0-9_]+)$" "\\2" suite "${hit}")
      string(REGEX MATCH "TEST_P" parameterised "${hit}")
      if(parameterised)
        set(pattern "*/${suite}.*")
      else()
        set(pattern "${suite}.*")
      endif()
      if(pattern IN_LIST patterns)
        continue()
      endif()
      if(suite IN_LIST taken)
        message(FATAL_ERROR "suite ${suite} of ${src} is already another test's in ${program}: rename one")
      endif()
      list(APPEND patterns ${pattern})
      list(APPEND mine ${suite})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES mine)
  set_property(TARGET ${program} APPEND PROPERTY RINGPEG_SUITES ${mine})
  list(JOIN patterns ":" filter)
  set(${out} ${filter} PARENT_SCOPE)
endfunction()

# ringpeg_bench(name SOURCES ... DEPS ...): one Google Benchmark program.
function(ringpeg_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main ringpeg_warnings)
endfunction()
