# The desktop: screen, work area, cursor, z-order, foreground window, the
# shell's toolbar registry and a person's drags.
list(APPEND PLATFORM_SOURCES windows/desktop.cpp windows/desktop_state.cpp)
list(APPEND PLATFORM_TESTS tests/desktop_test.cpp)

# libFuzzer target over the desktop block; needs clang.
lumora_fuzz(desktop_state_fuzz SOURCES fuzz/desktop_state_fuzz.cpp windows/desktop_state.cpp
  LINKS lumora_platform)
