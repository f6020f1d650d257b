# The indexer program TIV_BRINDO: the application object, the main dialog,
# its supervisor of the servers, the small dialogs, first-run settings, the
# quit signals and the update offer.
set(BRINDO_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/brindo_app.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/brindo_dlg.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/brindo_supervisor.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/brindo_dialogs.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/brindo_setup.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/brindo_signals.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/update_offer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/APropSheet.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/APropIdx1.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/APropIdx2.cpp)
# The indexer core hides its symbols: the program takes its objects.
set(BRINDO_LINKS indexer_core_obj tiv_idx dispatcher tivlib tiv_cmn foundry lumora_platform)

add_library(brindo_obj OBJECT ${BRINDO_SOURCES})
target_link_libraries(brindo_obj PUBLIC ${BRINDO_LINKS})

lumora_program(TIV_BRINDO
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/brindo_main.cpp
  LINKS brindo_obj ${BRINDO_LINKS})

# The program's tests, in three programs of about the same length so that
# each runs whole in a third of the time: the runs of the real programs
# and the browser-driven settings pages apart.
lumora_test(brindo_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/brindo_crawl_faults_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/brindo_dialogs_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/brindo_dlg_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/brindo_dlg_runs_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/brindo_setup_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/brindo_supervisor_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/languages_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/texts_test.cpp
  LINKS brindo_obj ${BRINDO_LINKS})
lumora_test(brindo_program_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/brindo_program_test.cpp
  LINKS brindo_obj ${BRINDO_LINKS})
lumora_test(brindo_view_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/brindo_view_test.cpp
  LINKS brindo_obj ${BRINDO_LINKS})
set(BRINDO_TEST_PROGRAMS brindo_tests brindo_program_tests brindo_view_tests)
foreach(tests ${BRINDO_TEST_PROGRAMS})
  if(NOT TARGET ${tests})
    continue()
  endif()
  target_compile_definitions(${tests} PRIVATE
    BRINDO_TEMPLATE="${CMAKE_SOURCE_DIR}/dispatcher/Template.htm"
    PDF_FIXTURE="${CMAKE_SOURCE_DIR}/converters/pdf/tests/data/report.pdf"
    MAILDIR_FIXTURE="${CMAKE_SOURCE_DIR}/agents/mapi/tests/fixtures/maildir"
    SCRIPTS_COMMON="${CMAKE_SOURCE_DIR}/scripts/common.sh")
  # The program test drives the file agent's settings page and File Types
  # dialog before a crawl.
  target_link_libraries(${tests} PRIVATE tiv_file_obj)
endforeach()
# The program tests run the real programs on a folder, some of them
# (ScopeTree) from folders added after this one.
foreach(tests brindo_tests brindo_program_tests brindo_view_tests)
  lumora_test_needs(${tests} TIV_BRINDO TIV_QUILL tiv_file tiv_mhmail tiv_mapi tiv_zba tiv_pdf tiv_zb
                    ScopeTree idxcheck tiv_testlang_de tiv_testlang_marked)
endforeach()

# The options sheet: its tests' plug-ins and agents, built as the real ones
# are and loaded from the install folder.
if(LUMORA_TESTS)
  foreach(pages 0 2)
    lumora_library(options_plugin${pages} OUTPUT TIV_OPTPAGES${pages} PLUGIN NOINSTALL
      SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/options_plugin.cpp
      LINKS tiv_cmn lumora_platform)
    target_compile_definitions(options_plugin${pages}_obj PRIVATE OPTIONS_PLUGIN_PAGES=${pages})
  endforeach()
  foreach(agent A B N)
    lumora_library(options_agent${agent} OUTPUT TIV_OPTAGENT${agent} PLUGIN NOINSTALL
      SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/options_agent.cpp
      LINKS tiv_cmn lumora_platform)
    if(agent STREQUAL "N")
      target_compile_definitions(options_agent${agent}_obj PRIVATE OPTIONS_AGENT_PAGE=0)
    else()
      target_compile_definitions(options_agent${agent}_obj PRIVATE OPTIONS_AGENT_PAGE=1)
    endif()
  endforeach()
endif()
lumora_test(options_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/options_sheet_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/typed_fields_test.cpp
  LINKS brindo_obj ${BRINDO_LINKS})
if(TARGET options_tests)
  lumora_test_needs(options_tests options_plugin0 options_plugin2 options_agentA options_agentB
                    options_agentN tiv_zb zb_reload_peer)
endif()
