# The document layer and its search object.
lumora_room(documents BELOW core file format query readers)
list(APPEND TIV_IDX_SOURCES
  documents/lms_AddDoc.cpp
  documents/lms_FindDoc.cpp
  documents/lms_Search.cpp)
