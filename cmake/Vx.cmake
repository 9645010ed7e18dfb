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

# Precompiled headers of the third-party headers (the standard library, Qt,
# GoogleTest), so that each translation unit no longer parses them anew. The
# project's own headers stay out: a change of one of them rebuilds what
# includes it and no more, and every file keeps naming what it includes (a
# build with -DVX_PCH=OFF shows a missing include).
#
# GCC takes a precompiled header only where the compile's options match the
# ones it was made with (the same -fPIC, every -D it was made with, no -D of a
# macro it looked at), so a few shared headers serve all targets; each is made
# once by a target of its own and the others reuse it (a header per target
# would be some 100 MB each). A target's kind follows from what it links:
#   plain     the standard library                 non-Qt libraries, programs
#   tests     plus GoogleTest                      tests without Qt
#   qt_tests  plus QtWidgets, QtTest, GoogleTest   the offscreen Qt tests
# Targets of another kind (Qt without the tests' set, own options) parse
# their headers as before. -Winvalid-pch (set by CMake) names a header that
# GCC refuses.
set(VX_PCH_STD <algorithm> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <memory> <string> <string_view>
  <vector>)
set(VX_PCH_GTEST <gtest/gtest.h>)
set(VX_PCH_QT_TESTS <QApplication> <QImage> <QPainter> <QPixmap> <QTest> <QWidget> <QWindow>)

# The link items whose usage requirements reach the compile of <target>: what
# it links, and through targets what they pass on to those linking them.
function(_vx_compile_usage out target)
  get_target_property(queue ${target} LINK_LIBRARIES)
  set(seen "")
  while(queue)
    list(POP_FRONT queue item)
    if(NOT item OR item IN_LIST seen OR item MATCHES "^\\$<")
      continue()
    endif()
    list(APPEND seen ${item})
    if(TARGET ${item})
      get_target_property(next ${item} INTERFACE_LINK_LIBRARIES)
      if(next)
        list(APPEND queue ${next})
      endif()
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# The kind of precompiled header <target> takes (see above), or "" for none.
function(_vx_pch_kind out target)
  _vx_compile_usage(usage ${target})
  set(kind "")
  if("Qt6::Widgets" IN_LIST usage)
    if("Qt6::Test" IN_LIST usage AND "GTest::gtest" IN_LIST usage)
      set(kind qt_tests)
    endif()
  elseif(NOT usage MATCHES "Qt6::")
    if("GTest::gtest" IN_LIST usage)
      set(kind tests)
    else()
      set(kind plain)
    endif()
  endif()
  set(${out} ${kind} PARENT_SCOPE)
endfunction()

# Every target below <dir>.
function(_vx_all_targets out dir)
  get_directory_property(targets DIRECTORY ${dir} BUILDSYSTEM_TARGETS)
  get_directory_property(subdirs DIRECTORY ${dir} SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _vx_all_targets(more ${sub})
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# vx_precompile_headers(): called once at the end of the top-level list, when
# every target is made. A target with DISABLE_PRECOMPILE_HEADERS set (its own
# options) is left alone.
function(vx_precompile_headers)
  if(NOT VX_PCH)
    return()
  endif()
  find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/pch/Empty.cpp CONTENT "// The makers of the shared precompiled headers.\n")
  # The makers: one object library each, compiled exactly as their users.
  add_library(vx_pch_plain OBJECT EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/pch/Empty.cpp)
  target_precompile_headers(vx_pch_plain PRIVATE ${VX_PCH_STD})
  add_library(vx_pch_tests OBJECT EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/pch/Empty.cpp)
  target_link_libraries(vx_pch_tests PRIVATE GTest::gtest)
  target_precompile_headers(vx_pch_tests PRIVATE ${VX_PCH_STD} ${VX_PCH_GTEST})
  add_library(vx_pch_qt_tests OBJECT EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/pch/Empty.cpp)
  target_link_libraries(vx_pch_qt_tests PRIVATE Qt6::Widgets Qt6::Test GTest::gtest)
  target_precompile_headers(vx_pch_qt_tests PRIVATE ${VX_PCH_STD} ${VX_PCH_QT_TESTS} ${VX_PCH_GTEST})
  # QtTest's headers look at these two, which differ from folder to folder;
  # the tests never ask for QFINDTESTDATA's folders.
  set(no_testcase_dirs -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
  target_compile_options(vx_pch_qt_tests PRIVATE ${no_testcase_dirs})

  _vx_all_targets(targets ${PROJECT_SOURCE_DIR})
  list(REMOVE_ITEM targets vx_pch_plain vx_pch_tests vx_pch_qt_tests)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(disabled ${target} DISABLE_PRECOMPILE_HEADERS)
    if(disabled OR NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    _vx_pch_kind(kind ${target})
    if(kind)
      target_precompile_headers(${target} REUSE_FROM vx_pch_${kind})
    endif()
    if(kind STREQUAL "qt_tests")
      target_compile_options(${target} PRIVATE ${no_testcase_dirs})
    endif()
  endforeach()
endfunction()
