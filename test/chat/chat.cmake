# Integration tests of the chat: velandrino-comando in dry-run mode with the fake claude of
# test/finti, over the cases that only a scripted Claude Code can produce on demand.
find_program(VRK_NODE node REQUIRED)
add_test(NAME chat_integrazione COMMAND ${VRK_NODE} --test ${CMAKE_CURRENT_LIST_DIR}/chat.test.mjs)
set_tests_properties(chat_integrazione PROPERTIES
  LABELS chat TIMEOUT 300 ENVIRONMENT "VRK_CARTELLA_BUILD=${CMAKE_BINARY_DIR}")

# The headless runner and the hook start without the window's libraries. Not in a sanitizer
# build: there the compiler links without --as-needed, so every library the lists name is kept.
if(NOT VRK_SANITIZERS)
  add_test(NAME chat_programmi_leggeri COMMAND ${CMAKE_CURRENT_LIST_DIR}/leggeri.sh
           $<TARGET_FILE:velandrino-comando> $<TARGET_FILE:velandrino-giudice>)
  set_tests_properties(chat_programmi_leggeri PROPERTIES LABELS chat)
endif()
