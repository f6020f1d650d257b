# Build helpers shared by every folder.
#
# lumora_library(<target> OUTPUT <name> SOURCES ... [LINKS ...] [PLUGIN] [NOINSTALL])
#   Builds <target>_obj, an object library that the folder's tests link
#   directly, and from it the shared library lib<name>.so (or, with PLUGIN,
#   the dlopen plug-in <name>.so). Symbols are hidden unless a header marks
#   them with its library's export macro. NOINSTALL: built for the tests only.
#
# lumora_program(<target> SOURCES ... [LINKS ...])
#   A program named <target>.
#
# lumora_test(<target> SOURCES ... [LINKS ...])
#   A GoogleTest program whose tests each run under CTest in a process of
#   their own with a fresh per-user root (platform/testing/test_main.cpp).
#
# lumora_test_needs(<target> <dependency>...)
#   Builds the dependencies (programs and plug-ins that <target>'s tests
#   run) before <target>, once every folder has been read, so that a
#   dependency may come from a folder added later. One that this build
#   leaves out (LUMORA_DIRS) is named at configure time and skipped; the
#   tests that run it then fail.
#
# lumora_room(<room> [BELOW <room>...])
#   In a room's build list (<folder>/<room>.cmake): the rooms below it whose
#   headers its files may include, and theirs in turn. A folder includes
#   its rooms' lists bottom up.
#
# lumora_rooms_test(<name> <folder>)
#   The test <name>.EachRoomIncludesOnlyRoomsBelowIt over the rooms the
#   folder's lists named (scripts/include_knots.py ROOT FOLDER --rooms ...):
#   it fails on a cycle between rooms, an include of a room not below, and
#   a room not named.
#
# lumora_fuzz(<target> SOURCES ... [LINKS ...])
#   A libFuzzer program, built only with LUMORA_FUZZ (clang), always under
#   AddressSanitizer and UndefinedBehaviorSanitizer. Name it <name>_fuzz,
#   its source fuzz/<name>_fuzz.cpp and its seed corpus fuzz/corpus/<name>:
#   scripts/test.sh runs every *_fuzz program from that corpus.

function(lumora_library target)
  cmake_parse_arguments(A "PLUGIN;NOINSTALL" "OUTPUT" "SOURCES;LINKS" ${ARGN})
  add_library(${target}_obj OBJECT ${A_SOURCES})
  target_link_libraries(${target}_obj PUBLIC ${A_LINKS})
  if(A_PLUGIN)
    add_library(${target} MODULE)
    set_target_properties(${target} PROPERTIES PREFIX "")
  else()
    add_library(${target} SHARED)
  endif()
  target_link_libraries(${target} PUBLIC ${target}_obj)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${A_OUTPUT})
  # Sanitizer runtimes (and the fuzz build's coverage hooks) live in the
  # programs, so libraries leave them undefined.
  if(NOT LUMORA_SANITIZE AND NOT LUMORA_TSAN AND NOT LUMORA_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  if(NOT A_NOINSTALL)
    install(TARGETS ${target} LIBRARY DESTINATION .)
  endif()
endfunction()

function(lumora_program target)
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_LINKS})
  install(TARGETS ${target} RUNTIME DESTINATION .)
endfunction()

function(lumora_test target)
  if(NOT LUMORA_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_LINKS} lumora_test_main
                        GTest::gtest GTest::gmock)
  # GCC 12's optimiser takes a literal joined to a temporary string for an
  # overlapping copy (its bug 105329); tests join strings that way all over.
  # The product's own code is held to the warning.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120
                       PROPERTIES ENVIRONMENT "TZ=UTC" TIMEOUT ${LUMORA_TEST_TIMEOUT})
endfunction()

function(lumora_test_needs target)
  if(TARGET ${target})
    # A deferred call reads its variables when it runs: they are written
    # out here.
    string(JOIN " " deps ${ARGN})
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]]
                   CALL _lumora_add_present_dependencies ${target} ${deps})")
  endif()
endfunction()

function(_lumora_add_present_dependencies target)
  foreach(dep IN LISTS ARGN)
    if(TARGET ${dep})
      add_dependencies(${target} ${dep})
    else()
      message(STATUS "${target}: ${dep} is not in this build; the tests that run it fail")
    endif()
  endforeach()
endfunction()

function(lumora_room room)
  cmake_parse_arguments(A "" "" "BELOW" ${ARGN})
  string(JOIN "," below ${A_BELOW})
  set(LUMORA_ROOMS ${LUMORA_ROOMS} "${room}=${below}" PARENT_SCOPE)
endfunction()

function(lumora_rooms_test name folder)
  if(NOT LUMORA_TESTS)
    return()
  endif()
  find_package(Python3 COMPONENTS Interpreter QUIET)
  if(Python3_Interpreter_FOUND)
    add_test(NAME ${name}.EachRoomIncludesOnlyRoomsBelowIt
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/include_knots.py
                     ${CMAKE_SOURCE_DIR} ${folder} --rooms ${LUMORA_ROOMS})
  endif()
endfunction()

function(lumora_fuzz target)
  if(NOT LUMORA_FUZZ)
    return()
  endif()
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "LUMORA_FUZZ needs clang (CMAKE_CXX_COMPILER=clang++)")
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${target} ${A_SOURCES})
  target_link_libraries(${target} PRIVATE ${A_LINKS})
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()
