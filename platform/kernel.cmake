# Processes, named kernel objects, shared memory, libraries, the process's
# clock, command lines, a crash mark, user names, the kernel's random
# source and keys that sign with it (HMAC through libcrypto), and counts
# of work done that tests read.
lumora_room(kernel BELOW files)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
list(APPEND PLATFORM_SOURCES
  kernel/child_reaper.cpp
  kernel/clock.cpp
  kernel/command_line.cpp
  kernel/crash_mark.cpp
  kernel/kernel_object.cpp
  kernel/last_error.cpp
  kernel/process.cpp
  kernel/reading_guard.cpp
  kernel/random_bytes.cpp
  kernel/shared_library.cpp
  kernel/shared_memory.cpp
  kernel/signing_key.cpp
  kernel/sync.cpp
  kernel/time_zone.cpp
  kernel/user_name.cpp
  kernel/work_count.cpp)
list(APPEND PLATFORM_LINKS OpenSSL::Crypto)
