# The query language, its evaluation and ranking, and the search object.
list(APPEND TIV_IDX_SOURCES
  documents/lms_Search.cpp
  query/qe4query.cpp
  query/query_exec.cpp
  query/query_lexer.cpp
  query/query_parser.cpp
  query/query_tree.cpp)
list(APPEND TIV_IDX_TESTS
  tests/lms_Search_test.cpp
  tests/qe4query_test.cpp
  tests/query_exec_test.cpp
  tests/query_parser_test.cpp
  tests/search_corpus.cpp)

# libFuzzer target over the query language (clang, LUMORA_FUZZ=ON); it
# links the engine objects that fuzz/fuzz.cmake compiles with coverage.
lumora_fuzz(query_fuzz SOURCES fuzz/query_fuzz.cpp LINKS index_fuzz_obj)
