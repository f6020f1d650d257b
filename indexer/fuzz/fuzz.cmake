# libFuzzer targets over what the indexer reads from agents and from the
# converter (clang, LUMORA_FUZZ=ON): attribute records as the data-record
# builder reads them, and the converter's answers in the command block.
# Seed corpora: fuzz/corpus/<name>.
foreach(name attr_record quill_answer)
  lumora_fuzz(${name}_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}_fuzz.cpp
              LINKS indexer_core_obj tivlib tiv_cmn foundry lumora_platform)
endforeach()
