# Processes, named kernel objects, shared memory, libraries, the process's
# clock, command lines, quit signals and user names.
list(APPEND PLATFORM_SOURCES
  kernel/child_reaper.cpp
  kernel/clock.cpp
  kernel/command_line.cpp
  kernel/kernel_object.cpp
  kernel/last_error.cpp
  kernel/process.cpp
  kernel/quit_signals.cpp
  kernel/shared_library.cpp
  kernel/shared_memory.cpp
  kernel/sync.cpp
  kernel/user_name.cpp)
