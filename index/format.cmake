# The word, data, location-map and dataset files, their codecs, the
# documents' fingerprints and the checker, with its program idxcheck.
list(APPEND TIV_IDX_SOURCES
  format/data_file.cpp
  format/dataset.cpp
  format/fingerprint.cpp
  format/idxcheck.cpp
  format/location.cpp
  format/word.cpp
  format/word_file.cpp)
lumora_program(idxcheck SOURCES format/idxcheck_main.cpp LINKS tiv_idx)
