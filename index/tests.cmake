# The engine's tests, one program, and the search server the client
# library's tests talk to.
list(APPEND TIV_IDX_TESTS
  tests/AIdxException_test.cpp
  tests/coding_test.cpp
  tests/commit_states.cpp
  tests/dataset_test.cpp
  tests/DocList_test.cpp
  tests/durability_test.cpp
  tests/fingerprint_test.cpp
  tests/idx_interface_test.cpp
  tests/index_core_test.cpp
  tests/kem_search_test.cpp
  tests/lms_AddDoc_test.cpp
  tests/lms_Search_test.cpp
  tests/locks_test.cpp
  tests/propagate_test.cpp
  tests/qe4query_test.cpp
  tests/query_exec_test.cpp
  tests/query_parser_test.cpp
  tests/readers_test.cpp
  tests/search_corpus.cpp
  tests/search_server_test.cpp
  tests/test_util.cpp)
# Byte-for-byte copies of a small index, compared by golden_files_test.cpp.
list(APPEND TIV_IDX_TESTS tests/golden_files_test.cpp)
# Fault tests of the storage: lost writes on a simulated crash, read errors.
list(APPEND TIV_IDX_TESTS
  tests/fault_env.cpp
  tests/lost_writes_test.cpp
  tests/read_faults_test.cpp)

lumora_test(index_tests
  SOURCES ${TIV_IDX_TESTS}
  LINKS tiv_idx_obj ${TIV_IDX_LINKS})
if(TARGET index_tests)
  target_compile_definitions(index_tests PRIVATE
    LUMORA_INDEX_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
endif()

if(LUMORA_TESTS)
  # Builds a small index, records its searches in-process and serves it:
  # the other side of the client library's tests (indexclient/tests).
  add_executable(idx_search_fixture tests/search_server_fixture.cpp)
  target_link_libraries(idx_search_fixture PRIVATE tiv_idx_obj ${TIV_IDX_LINKS})
endif()
