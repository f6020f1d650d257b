# libFuzzer targets over the request head and query-string parsers, the
# page template and the search records as the dispatcher reads them, over
# engines' replies and over the rewriters of fetched pages and request files
# (clang, LUMORA_FUZZ=ON). Seed corpora: fuzz/corpus/<name>.
foreach(name template result_records highlight tag_replacer engine_reply result_display)
  lumora_fuzz(${name}_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}_fuzz.cpp LINKS dispatcher_obj)
  if(TARGET ${name}_fuzz)
    target_compile_definitions(${name}_fuzz PRIVATE
      DISPATCHER_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
  endif()
endforeach()
lumora_fuzz(dispatcher_request_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/request_fuzz.cpp
            LINKS dispatcher_obj)
# Request heads under both local servers' limits; the parsers are the
# platform layer's.
lumora_fuzz(http_request_fuzz SOURCES ${CMAKE_CURRENT_LIST_DIR}/http_request_fuzz.cpp
            LINKS lumora_platform_obj)
