# libFuzzer targets over what the layer reads from outside (clang,
# LUMORA_FUZZ=ON): window endpoint frames, the desktop block and kit
# manifests. The local servers' requests have theirs beside the search
# server, which sees both servers' limits (dispatcher/fuzz).
foreach(name window_wire desktop_state)
  lumora_fuzz(${name}_fuzz SOURCES fuzz/${name}_fuzz.cpp LINKS lumora_platform_obj)
endforeach()
lumora_fuzz(kit_manifest_fuzz SOURCES fuzz/kit_manifest_fuzz.cpp LINKS lumora_platform)
