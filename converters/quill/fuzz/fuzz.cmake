# libFuzzer targets (clang, LUMORA_FUZZ=ON) over the text extraction and
# over the converter's reading of the command block, with the folder test
# agent (quill_fuzzagent) as its plug-in.
lumora_fuzz(text_extract_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_extract_fuzz.cpp
            LINKS quill_extract)
if(LUMORA_FUZZ)
  lumora_fuzz(quill_block_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/quill_block_fuzz.cpp
    LINKS quill_app quill_extract quill_channel tiv_cmn tagsieve lumora_platform)
  add_dependencies(quill_block_fuzz quill_fuzzagent)
endif()
