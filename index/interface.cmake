# The library interface (Idx* exports) and the text search (KEM*). They use
# the application library's character tables and object strings and the
# common library's record encoder and log.
lumora_room(interface BELOW documents file)
list(APPEND TIV_IDX_SOURCES
  interface/idx_interface.cpp
  interface/kem_search.cpp)
set(TIV_IDX_LINKS tivlib tiv_cmn foundry lumora_platform)
