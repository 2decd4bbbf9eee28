# Helpers shared by every folder's CMakeLists.

# ravn5_precompiled(target [TEST]): the target's files start from the
# precompiled standard and Qt headers (TEST: and GoogleTest's, unoptimised).
# Only for targets that use Qt: the compiler takes a precompiled header only
# where the flags it was built with hold (Qt's -fPIC among them).
function(ravn5_precompiled target)
  cmake_parse_arguments(ARG "TEST" "" "" ${ARGN})
  if(ARG_TEST AND TARGET ravn5_pch_test)
    target_precompile_headers(${target} REUSE_FROM ravn5_pch_test)
  elseif(NOT ARG_TEST AND TARGET ravn5_pch)
    target_precompile_headers(${target} REUSE_FROM ravn5_pch)
  endif()
endfunction()

# ravn5_library(name SOURCES... DEPS...): one static library per layer or subsystem folder.
function(ravn5_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  # A library uses Qt when it links Qt or a library that does (the layers
  # come in their order, each after those it uses).
  get_property(qt_users GLOBAL PROPERTY RAVN5_QT_USERS)
  foreach(dep IN LISTS ARG_DEPS)
    if(dep MATCHES "^Qt6::" OR dep IN_LIST qt_users)
      set_property(GLOBAL APPEND PROPERTY RAVN5_QT_USERS ${name})
      ravn5_precompiled(${name})
      break()
    endif()
  endforeach()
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

# A program too slow to run as one test says SHARDS n instead: n ctest tests
# (<name>_shard<i>), each running every n-th case in one process (GoogleTest's
# own sharding, which counts only the cases the filter lets through), so that
# `ctest -j` runs them side by side and a shuffled order still mixes the cases
# of a shard. A quiet 8-core machine runs every entry in well under a minute;
# a program that grows past that takes more shards.
#
# ISOLATE Suite.Case...: cases that walk for so long that each gets a ctest
# test of its own (<name>_<Suite>_<Case>); the shards leave them out.
# ENV K=V...: more environment for every entry of the program.

# A test program's files are compiled in one batch: unoptimised, a test
# file costs little beside the Qt, GoogleTest and layer headers that every
# batch parses again (two thirds of a batch of eight).
# APART files...: files whose own helpers share a name with another file's
# helper; they make a second batch together.

# ravn5_test(name [PER_CASE] [SHARDS n] [ISOLATE cases...] [ENV vars...] [APART files...] SOURCES... DEPS...):
# one GoogleTest executable per test folder.
function(ravn5_test name)
  cmake_parse_arguments(ARG "PER_CASE" "SHARDS" "SOURCES;DEPS;ISOLATE;ENV;APART" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ravn5_testsupport GTest::gtest GTest::gmock ravn5_warnings ravn5_test_code)
  ravn5_precompiled(${name} TEST)
  if(ARG_APART)
    set_target_properties(${name} PROPERTIES UNITY_BUILD_MODE GROUP)
    list(TRANSFORM ARG_APART PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    set(together ${ARG_SOURCES})
    list(REMOVE_ITEM together ${ARG_APART})
    set_source_files_properties(${together} PROPERTIES UNITY_GROUP together)
    set_source_files_properties(${ARG_APART} PROPERTIES UNITY_GROUP apart)
  else()
    set_target_properties(${name} PROPERTIES UNITY_BUILD_BATCH_SIZE 0)
  endif()
  # The dealer path is a plain path so that building a test never waits for
  # the dealer.
  set(env "QT_QPA_PLATFORM=offscreen;RAVN5_RUNTIME=${PROJECT_SOURCE_DIR}/runtime;RAVN5_DEALER=${PROJECT_BINARY_DIR}/dealer/ravn5-dealer")
  list(APPEND env ${ARG_ENV})
  if(NOT ARG_PER_CASE AND NOT RAVN5_CTEST_PER_CASE)
    set(rest_env "${env}")
    if(ARG_ISOLATE)
      foreach(case IN LISTS ARG_ISOLATE)
        string(REGEX REPLACE "^([A-Za-z0-9_]+)\\.([A-Za-z0-9_]+)$" "\\1_\\2" tag "${case}")
        add_test(NAME ${name}_${tag} COMMAND ${name} --gtest_filter=${case})
        set_tests_properties(${name}_${tag} PROPERTIES ENVIRONMENT "${env}")
      endforeach()
      string(REPLACE ";" ":" excluded "${ARG_ISOLATE}")
      list(APPEND rest_env "GTEST_FILTER=-${excluded}")
    endif()
    if(ARG_SHARDS)
      math(EXPR last "${ARG_SHARDS} - 1")
      foreach(i RANGE ${last})
        add_test(NAME ${name}_shard${i} COMMAND ${name})
        set_tests_properties(${name}_shard${i} PROPERTIES
          ENVIRONMENT "${rest_env};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${i}")
      endforeach()
    else()
      add_test(NAME ${name} COMMAND ${name})
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "${rest_env}")
    endif()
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

# ravn5_folder_test(name [PER_CASE] [SHARDS n] [ISOLATE cases...] [ENV vars...] [APART files...] DEPS...):
# one test program of every .cpp in the folder.
function(ravn5_folder_test name)
  cmake_parse_arguments(ARG "PER_CASE" "SHARDS" "DEPS;ISOLATE;ENV;APART" ${ARGN})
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
  ravn5_test(${name} ${per_case} ${shards} SOURCES ${srcs} DEPS ${ARG_DEPS} ISOLATE ${ARG_ISOLATE} ENV ${ARG_ENV}
    APART ${ARG_APART})
endfunction()
