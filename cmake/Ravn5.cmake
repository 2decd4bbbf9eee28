# Helpers shared by every folder's CMakeLists.

# ravn5_library(name SOURCES... DEPS...): one static library per layer or subsystem folder.
function(ravn5_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  # Includes name their folder ("core/Config.h"), so a library exports the
  # root that holds its folder (stock/ or platform/), never the folder itself.
  get_filename_component(root ${CMAKE_CURRENT_SOURCE_DIR} DIRECTORY)
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ravn5_warnings)
endfunction()

# A test program's tests run together in one process (one ctest test per
# program: the start-up of Qt and of the stores is paid once). A program whose
# tests are slow enough that running them side by side shortens the suite says
# PER_CASE; this option registers every case of every program that way (one
# process per case, e.g. to look for a test that leans on another's state).
option(RAVN5_CTEST_PER_CASE "Register every GoogleTest case as a ctest test of its own" OFF)

# A program too slow to run as one test, yet whose cases are many and each
# pays for a dealer of its own, says SHARDS n instead: n ctest tests
# (<name>_shard<i>), each running every n-th case in one process (GoogleTest's
# own sharding), so that they run side by side and a shuffled order still
# mixes the cases of a shard.

# ravn5_test(name [PER_CASE] [SHARDS n] SOURCES... DEPS...): one GoogleTest executable per test folder.
function(ravn5_test name)
  cmake_parse_arguments(ARG "PER_CASE" "SHARDS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ravn5_testsupport GTest::gtest GTest::gmock ravn5_warnings)
  # The dealer path is a plain path so that building a test never waits for
  # the dealer.
  set(env "QT_QPA_PLATFORM=offscreen;RAVN5_RUNTIME=${PROJECT_SOURCE_DIR}/runtime;RAVN5_DEALER=${PROJECT_BINARY_DIR}/dealer/ravn5-dealer")
  if(ARG_SHARDS AND NOT RAVN5_CTEST_PER_CASE)
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(i RANGE ${last})
      add_test(NAME ${name}_shard${i} COMMAND ${name})
      set_tests_properties(${name}_shard${i} PROPERTIES
        ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${i}")
    endforeach()
    return()
  endif()
  if(NOT ARG_PER_CASE AND NOT RAVN5_CTEST_PER_CASE)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}")
    return()
  endif()
  # Discovered when ctest runs, not at build time.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST)
  # gtest_discover_tests splits a list-valued property such as ENVIRONMENT
  # into separate arguments (only the first variable would arrive), so a
  # script that ctest includes after the discovered tests sets it.
  set(env_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_env.cmake)
  file(WRITE ${env_script}
    "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_script})
endfunction()

# ravn5_folder_library(name DEPS...): a library of every .cpp in the current
# folder (subsystem folders grow file by file).
function(ravn5_folder_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    message(STATUS "${name}: no sources yet, skipped")
    return()
  endif()
  ravn5_library(${name} SOURCES ${srcs} DEPS ${ARG_DEPS})
endfunction()

# ravn5_folder_test(name [PER_CASE] [SHARDS n] DEPS...): one test program of every .cpp in the folder.
function(ravn5_folder_test name)
  cmake_parse_arguments(ARG "PER_CASE" "SHARDS" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    message(STATUS "${name}: no sources yet, skipped")
    return()
  endif()
  set(per_case)
  if(ARG_PER_CASE)
    set(per_case PER_CASE)
  endif()
  set(shards)
  if(ARG_SHARDS)
    set(shards SHARDS ${ARG_SHARDS})
  endif()
  ravn5_test(${name} ${per_case} ${shards} SOURCES ${srcs} DEPS ${ARG_DEPS})
endfunction()
