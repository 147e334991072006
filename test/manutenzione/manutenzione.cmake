# Integration tests of the maintenance commands: velandrino-comando in dry-run mode with a
# temporary HOME, a local download server and test installers signed with osslsigncode.
find_program(VRK_NODE node REQUIRED)
add_test(NAME manutenzione_integrazione COMMAND ${VRK_NODE} --test ${CMAKE_CURRENT_LIST_DIR}/manutenzione.test.mjs)
set_tests_properties(manutenzione_integrazione PROPERTIES
  LABELS manutenzione TIMEOUT 300 ENVIRONMENT "VRK_CARTELLA_BUILD=${CMAKE_BINARY_DIR}")
