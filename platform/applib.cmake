# The application library's system calls: temporary files and free disk
# space.
list(APPEND PLATFORM_SOURCES
  files/tempfile.cpp
  files/diskspace.cpp)
