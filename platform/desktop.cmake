# The desktop: screen, work area, cursor, z-order, foreground window, the
# shell's toolbar registry and a person's drags.
list(APPEND PLATFORM_SOURCES desktop.cpp)
list(APPEND PLATFORM_TESTS tests/desktop_test.cpp)
