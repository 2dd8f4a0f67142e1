# Helpers that make one static library per top folder and one test binary per
# library. Sources are found by globbing, so adding a file needs no CMake edit.

set(KAVRO_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

# kavro_add_library(<folder> [DEPENDS <folder> ...] [LINK <target> ...])
function(kavro_add_library folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LINK" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
  # A folder's standalone/ sources belong to the stand-alone application only.
  list(FILTER sources EXCLUDE REGEX "/standalone/")
  set(target kavro_${folder})
  set(deps)
  foreach(dep IN LISTS ARG_DEPENDS)
    list(APPEND deps kavro_${dep})
  endforeach()
  if(NOT sources)
    # A folder whose first code has not arrived yet: headers only, if any.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE ${deps} kavro_juce ${ARG_LINK})
    return()
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.h")
  add_library(${target} STATIC ${sources} ${headers})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_compile_options(${target} PRIVATE ${KAVRO_WARNINGS})
  target_link_libraries(${target} PUBLIC ${deps} kavro_juce ${ARG_LINK})
endfunction()

# kavro_add_tests(<folder> [LINK <target> ...])
# Builds tests/<folder>/*.cpp into kavro_<folder>_tests. A JUCE assertion only
# prints, so its text fails the test; every test runs with HOME pointing at a
# scratch folder so settings files never touch the real home.
#
# SERIAL names tests (gtest filters) that must run with no other test beside
# them, such as those that open real network sessions.
function(kavro_add_tests folder)
  cmake_parse_arguments(ARG "" "" "LINK;SERIAL" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp")
  if(NOT sources)
    return()
  endif()
  set(target kavro_${folder}_tests)
  add_executable(${target} ${sources})
  target_compile_options(${target} PRIVATE ${KAVRO_WARNINGS})
  target_link_libraries(${target} PRIVATE kavro_${folder} kavro_testsupport ${ARG_LINK})
  set(home "${CMAKE_BINARY_DIR}/test-home/${folder}")
  file(MAKE_DIRECTORY "${home}")
  set(filter)
  if(ARG_SERIAL)
    string(JOIN ":" serial ${ARG_SERIAL})
    set(filter TEST_FILTER "-${serial}")
    gtest_discover_tests(${target}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      TEST_FILTER "${serial}"
      TEST_LIST ${target}_SERIAL
      PROPERTIES
        RUN_SERIAL TRUE
        FAIL_REGULAR_EXPRESSION "JUCE Assertion failure"
        ENVIRONMENT "HOME=${home}")
  endif()
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    ${filter}
    PROPERTIES
      FAIL_REGULAR_EXPRESSION "JUCE Assertion failure"
      # One value only: the discovery script splits a list into separate properties.
      # The fixture folder is compiled into the test support library instead.
      ENVIRONMENT "HOME=${home}")
endfunction()

# kavro_add_bench(<name> LINK <targets>)
function(kavro_add_bench name)
  cmake_parse_arguments(ARG "" "" "LINK" ${ARGN})
  add_executable(kavro_bench_${name} ${name}.cpp)
  target_compile_options(kavro_bench_${name} PRIVATE ${KAVRO_WARNINGS})
  target_link_libraries(kavro_bench_${name} PRIVATE ${ARG_LINK} benchmark::benchmark)
endfunction()
