# The document layer and propagation (compaction) of the index engine.
list(APPEND TIV_IDX_SOURCES
  DocList.cpp
  doc_words.cpp
  fingerprint.cpp
  lms_AddDoc.cpp
  lms_FindDoc.cpp
  propagate.cpp)
list(APPEND TIV_IDX_TESTS
  tests/DocList_test.cpp
  tests/fingerprint_test.cpp
  tests/lms_AddDoc_test.cpp
  tests/propagate_test.cpp)
# Byte-for-byte copies of a small index, compared by golden_files_test.cpp.
list(APPEND TIV_IDX_TESTS tests/golden_files_test.cpp)
