# libFuzzer target over the converter's reading of the command block
# (clang, LUMORA_FUZZ=ON), with the folder test agent as its plug-in.
if(LUMORA_FUZZ)
  lumora_library(quill_fuzzagent OUTPUT TIV_QUILLFUZZAGENT PLUGIN NOINSTALL
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/../tests/folder_agent.cpp
    LINKS tiv_cmn)
  lumora_fuzz(quill_block_fuzz
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/quill_block_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/../CQuillApp.cpp
    LINKS quill_extract quill_channel tiv_cmn tagsieve lumora_platform)
  add_dependencies(quill_block_fuzz quill_fuzzagent)
endif()
