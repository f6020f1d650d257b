# The indexing runs: CIndex with the crawl (CPassiveIndex) and the
# single-object run (CActiveIndex), on the index library.
target_sources(indexer_core_obj PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CIndex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CActiveIndex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CPassiveIndex.cpp
  ${CMAKE_CURRENT_LIST_DIR}/crawl_guard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/idx_document_index.cpp
  ${CMAKE_CURRENT_LIST_DIR}/disk_full.cpp)
target_link_libraries(indexer_core_obj PUBLIC tiv_idx)
# A test build's crawl can be made to die on a named object or place
# (LUMORA_CRAWL_ABORT_ON, LUMORA_CRAWL_ABORT_AFTER,
# LUMORA_CRAWL_ABORT_READING); a build without tests has no such switch.
if(LUMORA_TESTS)
  target_compile_definitions(indexer_core_obj PRIVATE LUMORA_CRAWL_FAULT_HOOK=1)
endif()

lumora_test(indexer_run_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/CPassiveIndex_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/CActiveIndex_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/crawl_guard_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/disk_full_test.cpp
  LINKS indexer_core_obj tiv_idx tivlib tiv_cmn foundry lumora_platform)
if(TARGET indexer_run_tests)
  # Crawls run through the real converter with the file agent and the
  # converter's folder agent.
  foreach(dep TIV_QUILL quill_testagent tiv_file tiv_file_testconv)
    if(TARGET ${dep})
      add_dependencies(indexer_run_tests ${dep})
    endif()
  endforeach()
  if(TARGET TIV_QUILL AND TARGET quill_testagent AND TARGET tiv_file)
    target_compile_definitions(indexer_run_tests PRIVATE LUMORA_HAVE_QUILL=1
                                                         LUMORA_HAVE_FILE_AGENT=1)
  endif()
endif()
