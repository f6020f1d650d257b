# Tiers, batches, the commit and propagation (compaction); the
# uninstaller's removal of an index; the checker, with its program idxcheck.
lumora_room(core BELOW file format readers)
list(APPEND TIV_IDX_SOURCES
  core/commit.cpp
  core/DocList.cpp
  core/idxcheck.cpp
  core/index_core.cpp
  core/propagate.cpp
  core/remove_index.cpp)
lumora_program(idxcheck SOURCES core/idxcheck_main.cpp LINKS tiv_idx)
