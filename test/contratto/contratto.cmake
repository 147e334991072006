# Contract tests of Claude Code's stream-JSON protocol (label `contratto`): the same assertions
# run against the real CLI, installed from npm into this build folder and run offline against a
# fake Messages API, and against the fake test/finti/claude that the other tests use.
find_program(VRK_NODE node REQUIRED)
set(vrk_contratto ${CMAKE_CURRENT_LIST_DIR})
set(vrk_cache_claude_code ${CMAKE_BINARY_DIR}/claude-code)

# The install is cached: it asks the registry only when the pinned version is not there yet.
# Without the registry it exits 77 and the real-CLI tests skip as well.
add_test(NAME contratto_installa_claude_code
         COMMAND ${vrk_contratto}/installa_claude_code.sh ${vrk_cache_claude_code})
set_tests_properties(contratto_installa_claude_code PROPERTIES
  LABELS contratto FIXTURES_SETUP claude_code_vero SKIP_RETURN_CODE 77 TIMEOUT 900)

add_test(NAME contratto_protocollo_vero COMMAND ${VRK_NODE} ${vrk_contratto}/protocollo.test.mjs)
set_tests_properties(contratto_protocollo_vero PROPERTIES
  LABELS contratto FIXTURES_REQUIRED claude_code_vero SKIP_RETURN_CODE 77 TIMEOUT 300
  ENVIRONMENT "VRK_CONTRATTO_TIPO=vero;VRK_CLAUDE_CODE_CACHE=${vrk_cache_claude_code}")

add_test(NAME contratto_protocollo_finto COMMAND ${VRK_NODE} ${vrk_contratto}/protocollo.test.mjs)
set_tests_properties(contratto_protocollo_finto PROPERTIES
  LABELS contratto TIMEOUT 300 ENVIRONMENT "VRK_CONTRATTO_TIPO=finto")

add_test(NAME contratto_finto COMMAND ${VRK_NODE} ${vrk_contratto}/finto.test.mjs)
set_tests_properties(contratto_finto PROPERTIES LABELS contratto TIMEOUT 300)

# The application's chat (velandrino-comando in dry-run mode) driving whole turns.
add_test(NAME contratto_chat_vero COMMAND ${VRK_NODE} ${vrk_contratto}/chat.test.mjs)
set_tests_properties(contratto_chat_vero PROPERTIES
  LABELS contratto FIXTURES_REQUIRED claude_code_vero SKIP_RETURN_CODE 77 TIMEOUT 300
  ENVIRONMENT "VRK_CONTRATTO_TIPO=vero;VRK_CLAUDE_CODE_CACHE=${vrk_cache_claude_code};VRK_CARTELLA_BUILD=${CMAKE_BINARY_DIR}")

add_test(NAME contratto_chat_finto COMMAND ${VRK_NODE} ${vrk_contratto}/chat.test.mjs)
set_tests_properties(contratto_chat_finto PROPERTIES
  LABELS contratto TIMEOUT 300 ENVIRONMENT "VRK_CONTRATTO_TIPO=finto;VRK_CARTELLA_BUILD=${CMAKE_BINARY_DIR}")

# The connection checks' one-shot session (test_connessioni's ContrattoSessione tests) on both.
add_test(NAME contratto_sessione_vero COMMAND test_connessioni --gtest_filter=ContrattoSessione.*)
set_tests_properties(contratto_sessione_vero PROPERTIES
  LABELS contratto FIXTURES_REQUIRED claude_code_vero TIMEOUT 300 SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
  ENVIRONMENT "VRK_CONTRATTO_TIPO=vero;VRK_CLAUDE_CODE_CACHE=${vrk_cache_claude_code}")

add_test(NAME contratto_sessione_finto COMMAND test_connessioni --gtest_filter=ContrattoSessione.*)
set_tests_properties(contratto_sessione_finto PROPERTIES
  LABELS contratto TIMEOUT 300 ENVIRONMENT "VRK_CONTRATTO_TIPO=finto")

# Claude Code's own locks from the chat's command line, in its automatic mode (real CLI only).
add_test(NAME contratto_regole_vero COMMAND ${VRK_NODE} ${vrk_contratto}/regole.test.mjs)
set_tests_properties(contratto_regole_vero PROPERTIES
  LABELS contratto FIXTURES_REQUIRED claude_code_vero SKIP_RETURN_CODE 77 TIMEOUT 300
  ENVIRONMENT "VRK_CLAUDE_CODE_CACHE=${vrk_cache_claude_code};VRK_CARTELLA_BUILD=${CMAKE_BINARY_DIR}")

# The cases of attacchi.json: the hook's own verdicts, then every case end to end on the real CLI
# in the automatic mode and with it off.
add_test(NAME contratto_attacchi_vero COMMAND ${VRK_NODE} --test ${vrk_contratto}/attacchi.test.mjs)
set_tests_properties(contratto_attacchi_vero PROPERTIES
  LABELS contratto FIXTURES_REQUIRED claude_code_vero TIMEOUT 300
  ENVIRONMENT "VRK_CLAUDE_CODE_CACHE=${vrk_cache_claude_code};VRK_CARTELLA_BUILD=${CMAKE_BINARY_DIR}")
