# Helpers shared by the folder CMakeLists files.

# The target name of a source folder: "core/port" becomes "core_port".
function(yb_folder_target out folder)
  string(REPLACE "/" "_" name "${folder}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# yb_library([DEPENDS <targets>...] [EXCLUDE <files>...])
# Builds the static library of the current folder from the sources in it and in its subfolders
# ("core/geometry" is part of "core"). Includes are written from the repository root
# ("core/Failure.h").
function(yb_library)
  cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  yb_folder_target(target "${folder}")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
  else()
    # A folder that holds only headers so far.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPENDS})
  endif()
  set(YB_TARGET ${target} PARENT_SCOPE)
endfunction()

# yb_test_headers(<target>)
# The test framework's headers take half of a test file's compile time: they are compiled once,
# ahead of every test file, and the test executables share them.
function(yb_test_headers target)
  if(NOT TARGET yb_test_headers)
    file(WRITE ${PROJECT_BINARY_DIR}/yb_test_headers.cpp "// The test headers' own unit.\n")
    add_library(yb_test_headers OBJECT ${PROJECT_BINARY_DIR}/yb_test_headers.cpp)
    target_link_libraries(yb_test_headers PRIVATE GTest::gtest GTest::gmock)
    # Threads as the desktop libraries ask them of most tests: a shared header must be compiled
    # with the macros of the files that use it.
    target_compile_options(yb_test_headers PUBLIC -pthread)
    target_compile_definitions(yb_test_headers PUBLIC _REENTRANT)
    target_precompile_headers(yb_test_headers PRIVATE <gtest/gtest.h> <gmock/gmock.h>
      <functional> <map> <memory> <string> <vector>)
  endif()
  target_compile_options(${target} PRIVATE -pthread)
  target_compile_definitions(${target} PRIVATE _REENTRANT)
  target_precompile_headers(${target} REUSE_FROM yb_test_headers)
endfunction()

# yb_tests(DEPENDS <targets>... [ONE_PROCESS <name> <gtest-filter> [<name> <gtest-filter>]...])
# Builds the GoogleTest executable of the current tests/<folder> from the sources in it and its
# subfolders, and registers its tests with CTest, each on its own; the tests of each ONE_PROCESS
# filter (a sweep of many short cases) are registered as the one test <name>, run in one
# process, where starting a process per case would cost more than the cases.
function(yb_tests)
  cmake_parse_arguments(ARG "" "" "DEPENDS;ONE_PROCESS" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  yb_folder_target(name "${folder}")
  set(target ${name}_tests)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  # Each test process serves and reaches the script service in a socket folder of its own.
  add_executable(${target} ${sources} ${PROJECT_SOURCE_DIR}/tests/PrivateDdeFolder.cpp)
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main)
  yb_test_headers(${target})
  set(environment "YB_SOURCE_DIR=${PROJECT_SOURCE_DIR};YB_DDE_DIR=${PROJECT_BINARY_DIR}/dde")
  set(filter "*")
  if(ARG_ONE_PROCESS)
    set(pairs ${ARG_ONE_PROCESS})
    set(excluded "")
    while(pairs)
      list(POP_FRONT pairs oneName oneFilter)
      list(APPEND excluded ${oneFilter})
      add_test(NAME ${oneName} COMMAND ${target} --gtest_filter=${oneFilter}
        WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
      set_tests_properties(${oneName} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 1800)
    endwhile()
    list(JOIN excluded ":" excludedFilters)
    set(filter "-${excludedFilters}")
  endif()
  # The list is asked of the program when the tests start: on a loaded machine a large program
  # under the sanitizers takes far longer than the default five seconds to answer it.
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST TEST_FILTER "${filter}"
    DISCOVERY_TIMEOUT 300
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES ENVIRONMENT "${environment}")
  set(YB_TARGET ${target} PARENT_SCOPE)
endfunction()

# yb_benchmark(<name> DEPENDS <targets>...)
# Builds bench/<folder>/*.cpp into the benchmark program bench_<name>. It is built with the
# rest but never run by the tests.
function(yb_benchmark name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(bench_${name} ${sources})
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPENDS} benchmark::benchmark)
  set(YB_TARGET bench_${name} PARENT_SCOPE)
endfunction()
