# Profile files (".ini") read as the Windows profile calls read them.
list(APPEND PLATFORM_SOURCES shell/profile_ini.cpp)
list(APPEND PLATFORM_TESTS tests/profile_ini_test.cpp)
