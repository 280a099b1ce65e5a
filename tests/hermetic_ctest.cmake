# Read by CTest each time it starts, after the test cases gtest_discover_tests found (included by
# the settings hermetic.cmake writes): every test's scratch tree made afresh, empty, and the
# discovered cases given theirs and a timeout, as hermetic.cmake gives the others.
include(${CMAKE_CURRENT_LIST_DIR}/scratch_environment.cmake)

file(REMOVE_RECURSE "${NEARSIGHT_TEST_SCRATCH}")
foreach(test IN LISTS NEARSIGHT_ADDED_TESTS NEARSIGHT_DISCOVERED_TESTS)
  nearsight_scratch_dir("${NEARSIGHT_TEST_SCRATCH}" "${test}" dir)
  set(dirs "")
  foreach(pair IN LISTS NEARSIGHT_SCRATCH_VARIABLES)
    string(REGEX REPLACE "^.*=" "" sub "${pair}")
    list(APPEND dirs "${dir}/${sub}")
  endforeach()
  file(MAKE_DIRECTORY ${dirs})
  file(CHMOD "${dir}/runtime" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endforeach()

foreach(test IN LISTS NEARSIGHT_DISCOVERED_TESTS)
  nearsight_scratch_environment("${NEARSIGHT_TEST_SCRATCH}" "${test}" environment)
  set(timeout ${NEARSIGHT_TEST_TIMEOUT})
  foreach(entry IN LISTS NEARSIGHT_GTEST_TIMEOUTS)
    string(REGEX REPLACE "=[0-9]+$" "" pattern "${entry}")
    if(test MATCHES "${pattern}")
      string(REGEX REPLACE "^.*=" "" timeout "${entry}")
      break()
    endif()
  endforeach()
  set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT ${timeout})
endforeach()
