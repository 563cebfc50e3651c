# Read by ctest after every other folder's tests: each test that GoogleTest's
# discovery listed (in a variable <target>_TESTS) runs in the Wine session.
get_cmake_property(variables VARIABLES)
list(FILTER variables INCLUDE REGEX "_TESTS$")
foreach(variable IN LISTS variables)
  if(${variable})
    set_tests_properties(${${variable}} PROPERTIES FIXTURES_REQUIRED wine_session)
  endif()
endforeach()
