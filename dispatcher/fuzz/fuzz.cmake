# libFuzzer targets over the page template and the search records as the
# dispatcher reads them, and over the rewriters of fetched pages (clang,
# LUMORA_FUZZ=ON). Seed corpora: fuzz/corpus/<name>.
if(LUMORA_FUZZ)
  foreach(name template result_records highlight tag_replacer)
    add_executable(${name}_fuzz ${CMAKE_CURRENT_LIST_DIR}/${name}_fuzz.cpp)
    target_link_libraries(${name}_fuzz PRIVATE dispatcher_obj)
    target_compile_definitions(${name}_fuzz PRIVATE
      DISPATCHER_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
    target_compile_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer)
  endforeach()
endif()
