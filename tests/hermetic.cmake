# Every test in this directory runs on a HOME and XDG directories of its own, made afresh each time
# CTest starts (build/tests/scratch/TEST/), and has a timeout, so that no test reads or changes the
# records and settings of the person running the suite (a damaged records.txt would be set aside,
# a saved fullscreen would change how the game starts) and none can hang the run. One place, for
# every test wherever it is added: those add_test adds, when the directory is done (below); those
# gtest_discover_tests finds, when CTest reads them (hermetic_ctest.cmake). A test may still set
# any of the variables itself, for what it tests: its own ENVIRONMENT comes after these.
#
# NEARSIGHT_TEST_TIMEOUT is the default; a test that needs longer sets its TIMEOUT where it is
# added, and a GoogleTest case in NEARSIGHT_GTEST_TIMEOUTS ("REGEX=SECONDS", first match wins).
include(${CMAKE_CURRENT_LIST_DIR}/scratch_environment.cmake)
set(NEARSIGHT_TEST_SCRATCH ${CMAKE_CURRENT_BINARY_DIR}/scratch)
set(NEARSIGHT_TEST_TIMEOUT 60)
# Whole runs of the game or of every level take 11 to 18 s in the sanitizer build (2027-01-03,
# 4 at a time on a shared machine), a third of the default: three times as long for them.
# The keyboard turns' measurement walks 1200 turns in lv1: 4 s here, over a minute in the
# sanitizer build on 6 cores shared with other builds.
set(NEARSIGHT_GTEST_TIMEOUTS "^ReplayTest\\.=180" "^Solutions\\.=180"
  "^KeyTurns\\.SingleKeyTurns=300")

function(nearsight_make_tests_hermetic)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    nearsight_scratch_environment("${NEARSIGHT_TEST_SCRATCH}" "${test}" environment)
    get_test_property(${test} ENVIRONMENT own)
    if(own)
      list(APPEND environment ${own})
    endif()
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}")
    get_test_property(${test} TIMEOUT timeout)
    if(NOT timeout)
      set_tests_properties(${test} PROPERTIES TIMEOUT ${NEARSIGHT_TEST_TIMEOUT})
    endif()
  endforeach()
  # What CTest needs to make the trees and to give the discovered cases theirs; read after the
  # discovered cases, since TEST_INCLUDE_FILES are read in order. nearsight_tests_TESTS is the
  # list gtest_discover_tests makes of nearsight_tests' cases.
  set(settings ${CMAKE_CURRENT_BINARY_DIR}/hermetic_ctest_settings.cmake)
  file(CONFIGURE OUTPUT ${settings} CONTENT [=[
set(NEARSIGHT_TEST_SCRATCH [[@NEARSIGHT_TEST_SCRATCH@]])
set(NEARSIGHT_TEST_TIMEOUT @NEARSIGHT_TEST_TIMEOUT@)
set(NEARSIGHT_GTEST_TIMEOUTS [[@NEARSIGHT_GTEST_TIMEOUTS@]])
set(NEARSIGHT_ADDED_TESTS [[@tests@]])
set(NEARSIGHT_DISCOVERED_TESTS ${nearsight_tests_TESTS})
include([[@CMAKE_CURRENT_FUNCTION_LIST_DIR@/hermetic_ctest.cmake]])
]=] @ONLY)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${settings})
endfunction()
cmake_language(DEFER CALL nearsight_make_tests_hermetic)

# Running the suite leaves a real data directory as it was: the tests that start the game run
# again from a planted HOME and XDG directories holding a damaged records.txt and a fullscreen
# settings.txt, which must come through byte for byte. The run shares the tests' scratch trees
# and build tree, so nothing else runs meanwhile.
add_test(NAME hermetic.real_home_untouched
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/cli/real_home_untouched.sh ${CMAKE_CTEST_COMMAND}
    ${PROJECT_BINARY_DIR})
set_tests_properties(hermetic.real_home_untouched PROPERTIES RUN_SERIAL TRUE TIMEOUT 300)
