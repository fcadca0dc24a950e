# Runs inside ctest, before the tests: adds one test per GoogleTest suite of
# QB_TEST_PROGRAM, running that suite's tests in one process. Starting a test
# program under the sanitizers costs about a second of loading, so one
# process per suite rather than per test keeps the run short; gtest still
# names every failing test in the output.
#
# Set by the including file: QB_TEST_PROGRAM (the program), QB_TEST_NAME (its
# target name), QB_TEST_SUITES_FILE (where the list is kept between runs).

if(NOT EXISTS "${QB_TEST_PROGRAM}")
  add_test("${QB_TEST_NAME}_NOT_BUILT" "${QB_TEST_NAME}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${QB_TEST_SUITES_FILE}" OR
   NOT "${QB_TEST_SUITES_FILE}" IS_NEWER_THAN "${QB_TEST_PROGRAM}" OR
   NOT "${QB_TEST_SUITES_FILE}" IS_NEWER_THAN "${CMAKE_CURRENT_LIST_FILE}")
  set(ENV{QT_QPA_PLATFORM} offscreen)
  execute_process(COMMAND "${QB_TEST_PROGRAM}" --gtest_list_tests
                  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result
                  TIMEOUT 120)
  # Suite lines start in the first column ("Suite." or "Prefix/Suite."); test
  # lines are indented. Brackets and semicolons would confuse list splitting.
  string(REGEX REPLACE "[][;]" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(content "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.")
      set(suite "${CMAKE_MATCH_1}")
      string(APPEND content
        "add_test([==[${suite}]==] [==[${QB_TEST_PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
        "set_tests_properties([==[${suite}]==] PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen"
        " TIMEOUT 600)\n")
    endif()
  endforeach()
  if(NOT result EQUAL 0 OR content STREQUAL "")
    # A program that cannot list its tests still runs as one test, so that
    # what went wrong shows as a failure.
    set(content
      "add_test([==[${QB_TEST_NAME}_NOT_LISTED]==] [==[${QB_TEST_PROGRAM}]==])\n"
      "set_tests_properties([==[${QB_TEST_NAME}_NOT_LISTED]==] PROPERTIES ENVIRONMENT"
      " QT_QPA_PLATFORM=offscreen)\n")
  endif()
  file(WRITE "${QB_TEST_SUITES_FILE}" "${content}")
endif()
include("${QB_TEST_SUITES_FILE}")
