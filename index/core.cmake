# Tiers, batches, the commit and propagation (compaction); the
# uninstaller's removal of an index.
list(APPEND TIV_IDX_SOURCES
  core/commit.cpp
  core/DocList.cpp
  core/index_core.cpp
  core/propagate.cpp
  core/remove_index.cpp)
