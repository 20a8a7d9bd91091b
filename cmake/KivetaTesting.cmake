# kiveta_add_tests(<name> LABEL <module> SOURCES ... LIBS ... [QT] [ENVIRONMENT ...] [TIMEOUT s]
#                  [RUNNER command...])
# One GoogleTest executable per module, registered with ctest under the module's label.
# QT: the executable runs inside a QApplication (offscreen) given by kiveta_test_main.
# RUNNER: a command the executable is run through (a private X server, say).
function(kiveta_add_tests name)
  cmake_parse_arguments(T "QT" "LABEL;TIMEOUT" "SOURCES;LIBS;ENVIRONMENT;RUNNER" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_QT)
    target_link_libraries(${name} PRIVATE ${T_LIBS} kiveta_test_main GTest::gmock GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest GTest::gtest_main)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  kiveta_warnings(${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  add_test(NAME ${name} COMMAND ${T_RUNNER} $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KIVETA_BIN_DIR=${KIVETA_BIN_DIR};KIVETA_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/test-artifacts;${T_ENVIRONMENT}")
endfunction()
