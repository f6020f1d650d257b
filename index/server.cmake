# The index search server (interface IdxSearch over local RPC).
list(APPEND TIV_IDX_SOURCES
  server/search_server.cpp)
