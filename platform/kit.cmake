# Update kits: the checked manifest and durable copies, the all-or-nothing
# installation into the program folder, folder-relative removal and the
# folders setup made; system restart requests, which are recorded and never
# carried out. The push engine stand-in libtideEngine.so is a library of its
# own on top. It takes the place of the makers' engine, an outside library
# that the update installer and the dispatcher's usage log import (the log
# through the engine's C++ file class), so they link it as they would link
# that one; it links only this layer.
lumora_room(kit BELOW files mfc settings)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
list(APPEND PLATFORM_SOURCES
  kit/kit.cpp
  kit/kit_install.cpp
  kit/made_folders.cpp
  kit/system_restart.cpp
  kit/tree_remove.cpp)
list(APPEND PLATFORM_LINKS OpenSSL::Crypto)

lumora_library(lumora_tide OUTPUT tideEngine SOURCES kit/push_engine.cpp LINKS lumora_platform)
