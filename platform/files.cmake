# Descriptors, files, mappings, folder walks, temporary files, free disk
# space and per-user places.
lumora_room(files BELOW mfc)
list(APPEND PLATFORM_SOURCES
  files/dir_walk.cpp
  files/diskspace.cpp
  files/fd.cpp
  files/fs.cpp
  files/locked_append.cpp
  files/mapped_file.cpp
  files/shared_file_view.cpp
  files/paths.cpp
  files/stdio_file.cpp
  files/tempfile.cpp)
