# The index search server (interface IdxSearch over local RPC).
lumora_room(server BELOW interface)
list(APPEND TIV_IDX_SOURCES
  server/search_server.cpp)
