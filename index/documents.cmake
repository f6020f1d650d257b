# The document layer and propagation (compaction) of the index engine.
list(APPEND TIV_IDX_SOURCES
  core/DocList.cpp
  documents/doc_words.cpp
  format/fingerprint.cpp
  documents/lms_AddDoc.cpp
  documents/lms_FindDoc.cpp
  core/propagate.cpp)
list(APPEND TIV_IDX_TESTS
  tests/DocList_test.cpp
  tests/fingerprint_test.cpp
  tests/lms_AddDoc_test.cpp
  tests/propagate_test.cpp)
# Byte-for-byte copies of a small index, compared by golden_files_test.cpp.
list(APPEND TIV_IDX_TESTS tests/golden_files_test.cpp)
