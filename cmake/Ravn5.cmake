# Helpers shared by every folder's CMakeLists.

# ravn5_library(name SOURCES... DEPS...): one static library per layer or subsystem folder.
function(ravn5_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ravn5_warnings)
endfunction()

# ravn5_test(name SOURCES... DEPS...): one GoogleTest executable per test folder.
function(ravn5_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ravn5_testsupport GTest::gtest GTest::gmock ravn5_warnings)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;RAVN5_RUNTIME=${PROJECT_SOURCE_DIR}/runtime;RAVN5_DEALER=$<TARGET_FILE:ravn5-dealer>")
endfunction()
