# The indexer program TIV_BRINDO: the application object, the main dialog,
# the small dialogs, first-run settings and the quit signals.
set(BRINDO_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/brindo_app.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/brindo_dlg.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/brindo_dialogs.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/brindo_setup.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/brindo_signals.cpp)
# The indexer core hides its symbols: the program takes its objects.
set(BRINDO_LINKS indexer_core_obj tiv_idx dispatcher tivlib tiv_cmn foundry lumora_platform)

add_library(brindo_obj OBJECT ${BRINDO_SOURCES})
target_link_libraries(brindo_obj PUBLIC ${BRINDO_LINKS})

lumora_program(TIV_BRINDO
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/brindo_main.cpp
  LINKS brindo_obj ${BRINDO_LINKS})

lumora_test(brindo_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/brindo_dialogs_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/brindo_dlg_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/brindo_program_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/brindo_setup_test.cpp
  LINKS brindo_obj ${BRINDO_LINKS})
if(TARGET brindo_tests)
  target_compile_definitions(brindo_tests PRIVATE
    BRINDO_TEMPLATE="${CMAKE_SOURCE_DIR}/dispatcher/Template.htm"
    PDF_FIXTURE="${CMAKE_SOURCE_DIR}/converters/pdf/tests/data/report.pdf")
  # The program test runs the real programs on a folder.
  foreach(dep TIV_BRINDO TIV_QUILL tiv_file tiv_mhmail tiv_pdf ScopeTree idxcheck)
    if(TARGET ${dep})
      add_dependencies(brindo_tests ${dep})
    endif()
  endforeach()
endif()
