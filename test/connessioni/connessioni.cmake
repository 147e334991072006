# Integration tests of the remote listener and the connection checks: velandrino-comando in
# dry-run mode with a temporary HOME and the fakes of test/finti.
find_program(VRK_NODE node REQUIRED)
add_test(NAME connessioni_integrazione COMMAND ${VRK_NODE} --test ${CMAKE_CURRENT_LIST_DIR}/connessioni.test.mjs)
set_tests_properties(connessioni_integrazione PROPERTIES
  LABELS connessioni TIMEOUT 300 ENVIRONMENT "VRK_CARTELLA_BUILD=${CMAKE_BINARY_DIR}")
