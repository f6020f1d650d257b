# The index stream readers: a word's locations and the operators over them.
lumora_room(readers BELOW file format)
list(APPEND TIV_IDX_SOURCES
  readers/isr_and.cpp
  readers/isr_delete.cpp
  readers/isr_file.cpp
  readers/isr_not.cpp
  readers/isr_null.cpp
  readers/isr_or.cpp)
