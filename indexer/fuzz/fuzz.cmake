# libFuzzer targets over what the indexer reads from agents and from the
# converter (clang, LUMORA_FUZZ=ON): attribute records as the data-record
# builder reads them, and the converter's answers in the command block.
# Seed corpora: fuzz/corpus/<name>.
if(LUMORA_FUZZ)
  foreach(name attr_record quill_answer)
    add_executable(${name}_fuzz ${CMAKE_CURRENT_LIST_DIR}/${name}_fuzz.cpp)
    target_link_libraries(${name}_fuzz PRIVATE indexer_core_obj tivlib tiv_cmn foundry
                          lumora_platform)
    target_compile_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
  endforeach()
endif()
