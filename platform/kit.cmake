# Update kits: the checked manifest and durable copies; system restart
# requests, which are recorded and never carried out.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
list(APPEND PLATFORM_SOURCES kit.cpp system_restart.cpp)
list(APPEND PLATFORM_TESTS tests/kit_test.cpp)
list(APPEND PLATFORM_LINKS OpenSSL::Crypto)
lumora_fuzz(kit_manifest_fuzz SOURCES fuzz/kit_manifest_fuzz.cpp LINKS lumora_platform)
