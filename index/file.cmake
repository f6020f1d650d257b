# The file layer, the only part of the engine that calls the operating
# system: the Env, read streams and locks.
lumora_room(file)
list(APPEND TIV_IDX_SOURCES
  file/env_posix.cpp
  file/locks.cpp
  file/xstdio.cpp)
