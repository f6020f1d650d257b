# libFuzzer targets over the index files and the query language (clang,
# LUMORA_FUZZ=ON), and the program that writes their seed corpora
# (fuzz/corpus/<name>). The engine is compiled again with coverage so that
# the fuzzer is guided through it; the library's own objects carry none.
if(LUMORA_FUZZ)
  add_library(index_fuzz_obj OBJECT ${TIV_IDX_SOURCES})
  target_link_libraries(index_fuzz_obj
                        PUBLIC $<TARGET_PROPERTY:tiv_idx_obj,INTERFACE_LINK_LIBRARIES>)
  target_compile_options(index_fuzz_obj PRIVATE -fsanitize=fuzzer-no-link)
  foreach(name index_files location_map query)
    lumora_fuzz(${name}_fuzz SOURCES fuzz/${name}_fuzz.cpp LINKS index_fuzz_obj)
  endforeach()
  add_executable(make_index_seeds fuzz/make_index_seeds.cpp)
  target_link_libraries(make_index_seeds PRIVATE tiv_idx_obj lumora_platform)
endif()
