# The file agent's area of the platform layer: folder walks, file status,
# private temporary files and user names.
list(APPEND PLATFORM_SOURCES files/dir_walk.cpp kernel/user_name.cpp)
list(APPEND PLATFORM_TESTS tests/dir_walk_test.cpp)
