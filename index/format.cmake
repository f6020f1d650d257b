# The word, data, location-map and dataset files, their codecs, the
# documents' special words and character classes, and their fingerprints.
lumora_room(format BELOW file)
list(APPEND TIV_IDX_SOURCES
  format/data_file.cpp
  format/dataset.cpp
  format/doc_words.cpp
  format/fingerprint.cpp
  format/location.cpp
  format/word.cpp
  format/word_file.cpp)
