# Update kits: the checked manifest and durable copies, the all-or-nothing
# installation into the program folder, folder-relative removal; system
# restart requests, which are recorded and never carried out. The push
# engine stand-in libtideEngine.so is a library of its own on top.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
list(APPEND PLATFORM_SOURCES kit/kit.cpp kit/kit_install.cpp kit/system_restart.cpp kit/tree_remove.cpp)
# The desktop session's log-on entries and file types, written at setup and
# by the start-up program, removed by the uninstaller.
list(APPEND PLATFORM_SOURCES shell/desktop_entries.cpp kit/made_folders.cpp)
list(APPEND PLATFORM_TESTS tests/desktop_entries_test.cpp tests/made_folders_test.cpp)
list(APPEND PLATFORM_TESTS tests/kit_test.cpp tests/tree_remove_test.cpp)
list(APPEND PLATFORM_LINKS OpenSSL::Crypto)
lumora_fuzz(kit_manifest_fuzz SOURCES fuzz/kit_manifest_fuzz.cpp LINKS lumora_platform)

lumora_library(lumora_tide OUTPUT tideEngine SOURCES kit/push_engine.cpp LINKS lumora_platform)
lumora_test(push_engine_tests SOURCES tests/push_engine_test.cpp LINKS lumora_tide_obj)
lumora_test(kit_install_tests SOURCES tests/kit_install_test.cpp LINKS lumora_platform)
if(TARGET kit_install_tests)
  # Installs a kit and kills itself with SIGKILL at a given step.
  add_executable(kit_install_child tests/kit_install_child.cpp)
  target_link_libraries(kit_install_child PRIVATE lumora_platform)
  add_dependencies(kit_install_tests kit_install_child)
endif()
