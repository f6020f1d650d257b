# The file agent's area of the platform layer: folder walks, file status,
# private temporary files and user names.
list(APPEND PLATFORM_SOURCES dir_walk.cpp user_name.cpp)
list(APPEND PLATFORM_TESTS tests/dir_walk_test.cpp)
