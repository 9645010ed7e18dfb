# Helpers that give every area the same shape: a static library of the .cpp
# files in its folder, and one test program of the .cpp files in its tests/
# folder, registered test by test with CTest.

set(VX_INCLUDE_ROOTS ${PROJECT_SOURCE_DIR}/lib ${PROJECT_SOURCE_DIR}/apps)

# vx_library(<target> [DEPENDS <targets>...])
function(vx_library target)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${VX_INCLUDE_ROOTS})
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
endfunction()

# vx_tests(<target> [OWN_MAIN] [DEPENDS <targets>...]): the tests/*.cpp of
# this folder. With OWN_MAIN one of them defines main() (for example to set up
# the application object before the tests run); otherwise GoogleTest's main.
function(vx_tests target)
  cmake_parse_arguments(ARG "OWN_MAIN" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  add_executable(${target} ${sources})
  if(ARG_OWN_MAIN)
    set(main_lib "")
  else()
    set(main_lib GTest::gtest_main)
  endif()
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} vx_testing GTest::gtest GTest::gmock ${main_lib})
  # Each test program runs on a home of its own, never the user's
  # (OwnStateVariables, testing/TestSupport.h).
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()

# vx_program(<name> [DEPENDS <targets>...]): the executable of a program, from
# the .cpp files of the folder's program/ subfolder. scripts/run starts it.
function(vx_program name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/program/*.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS})
endfunction()
