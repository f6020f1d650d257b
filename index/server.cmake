# The index search server (interface IdxSearch over local RPC).
list(APPEND TIV_IDX_SOURCES
  server/search_server.cpp)
list(APPEND TIV_IDX_TESTS
  tests/search_server_test.cpp)

if(LUMORA_TESTS)
  # Builds a small index, records its searches in-process and serves it:
  # the other side of the client library's tests (indexclient/tests).
  add_executable(idx_search_fixture tests/search_server_fixture.cpp)
  target_link_libraries(idx_search_fixture PRIVATE tiv_idx_obj ${TIV_IDX_LINKS})
endif()
