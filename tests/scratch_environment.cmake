# What every test's scratch tree is, shared by hermetic.cmake (when CMake configures the tests)
# and hermetic_ctest.cmake (when CTest reads them): a HOME and XDG directories of the test's own
# under ROOT/TEST/, and NEARSIGHT_TEST_SCRATCH naming it, which tells the test program
# (tests/test_main.cpp) that it has one. The names are support/scratch_home.hpp's.
set(NEARSIGHT_SCRATCH_VARIABLES
  HOME=home XDG_DATA_HOME=data XDG_CONFIG_HOME=config XDG_STATE_HOME=state XDG_CACHE_HOME=cache
  XDG_RUNTIME_DIR=runtime)

# The directory of TEST's tree under ROOT: the test's name, with whatever a file name should not
# hold (a parameterised case's slashes) made an underscore; a long one (a case named with its
# parameter's bytes) cut short, with a hash of the whole name to keep it apart.
function(nearsight_scratch_dir root test out)
  string(REGEX REPLACE "[^A-Za-z0-9._-]" "_" name "${test}")
  string(LENGTH "${name}" length)
  if(length GREATER 120)
    string(SUBSTRING "${name}" 0 100 name)
    string(MD5 hash "${test}")
    string(SUBSTRING "${hash}" 0 12 hash)
    string(APPEND name "-${hash}")
  endif()
  set(${out} "${root}/${name}" PARENT_SCOPE)
endfunction()

# The environment entries that point TEST at its tree.
function(nearsight_scratch_environment root test out)
  nearsight_scratch_dir("${root}" "${test}" dir)
  set(entries "NEARSIGHT_TEST_SCRATCH=${dir}")
  foreach(pair IN LISTS NEARSIGHT_SCRATCH_VARIABLES)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 variable)
    list(GET pair 1 sub)
    list(APPEND entries "${variable}=${dir}/${sub}")
  endforeach()
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()
