# The query language, its trees and evaluation, and the ranking driver.
lumora_room(query BELOW core file format readers)
list(APPEND TIV_IDX_SOURCES
  query/qe4query.cpp
  query/query_exec.cpp
  query/query_lexer.cpp
  query/query_parser.cpp
  query/query_tree.cpp)
