# libFuzzer targets over what the layer reads from outside (clang,
# LUMORA_FUZZ=ON): the local servers' requests as any local program may
# send them, window endpoint frames, the desktop block and kit manifests.
foreach(name http_request window_wire desktop_state)
  lumora_fuzz(${name}_fuzz SOURCES fuzz/${name}_fuzz.cpp LINKS lumora_platform_obj)
endforeach()
lumora_fuzz(kit_manifest_fuzz SOURCES fuzz/kit_manifest_fuzz.cpp LINKS lumora_platform)
