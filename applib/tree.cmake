# The search tree and its persistence, field lists, browser settings and
# process control (included by CMakeLists.txt).
include_guard(DIRECTORY)
list(APPEND TIVLIB_SOURCES
  ADefaultBrowser.cpp
  AFixHangCause.cpp
  AFieldList.cpp
  AFolder.cpp
  AProcessControl.cpp
  AFolderTree.cpp
  ALink.cpp
  AMsgQueueClean.cpp
  AOfflineWorkaroundReq.cpp
  ASearchService.cpp
  AServiceFieldListMap.cpp
  ASrchSrvLanguage.cpp
  AThreadWaiter.cpp
  bar_options.cpp
  CChkBoxTreeCtrl.cpp
  browser_places.cpp
  CBrowser.cpp
  CIEBrowser.cpp
  CNetscapeBrowser.cpp
  replace_file.cpp
  scope_tree_store.cpp)
list(APPEND TIVLIB_TESTS
  tests/AFixHangCause_test.cpp
  tests/AOfflineWorkaroundReq_test.cpp
  tests/AFolder_test.cpp
  tests/AFolderTree_test.cpp
  tests/AServiceFieldListMap_test.cpp
  tests/AThreadWaiter_test.cpp
  tests/bar_options_test.cpp
  tests/CBrowser_test.cpp
  tests/CChkBoxTreeCtrl_test.cpp)

# The stand-in for the product's programs in the process-control tests,
# linked statically to the platform so that copies of it run anywhere.
# Process control finds programs by name among all of this user's processes,
# so its tests run one at a time.
if(LUMORA_TESTS)
  add_executable(proc_peer ${CMAKE_CURRENT_SOURCE_DIR}/tests/proc_peer.cpp)
  target_link_libraries(proc_peer PRIVATE lumora_platform_obj)
  add_executable(tivlib_proc_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/AProcessControl_test.cpp)
  target_link_libraries(tivlib_proc_tests PRIVATE tivlib_obj lumora_test_main GTest::gtest
                        GTest::gmock)
  add_dependencies(tivlib_proc_tests proc_peer)
  # The field-list tests load the common library's test agent.
  # (tivlib_tests is made after this file is read.)
  if(TARGET tiv_testagent)
    cmake_language(DEFER CALL add_dependencies tivlib_tests tiv_testagent)
  endif()
  gtest_discover_tests(tivlib_proc_tests DISCOVERY_TIMEOUT 120
                       PROPERTIES ENVIRONMENT "TZ=UTC" TIMEOUT ${LUMORA_TEST_TIMEOUT} RUN_SERIAL TRUE)
endif()

# libFuzzer target over the tree archive reader; needs clang (LUMORA_FUZZ).
lumora_fuzz(tree_archive_fuzz SOURCES fuzz/tree_archive_fuzz.cpp ${TIVLIB_SOURCES}
            LINKS tiv_cmn foundry lumora_platform)
