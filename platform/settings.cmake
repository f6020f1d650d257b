# The settings store standing in for the registry: one SQLite database in
# the per-user root.
lumora_room(settings BELOW files)
list(APPEND PLATFORM_SOURCES
  settings/registry.cpp)
