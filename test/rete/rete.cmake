# Tests that need the npm registry (label `rete` beside their module's): each skips with exit
# code 77 and a message when the registry cannot be reached.
find_program(vrk_node_rete node)
if(vrk_node_rete)
  add_test(NAME rete_installa_claude
           COMMAND ${vrk_node_rete} ${CMAKE_CURRENT_LIST_DIR}/installa_claude.mjs
                   $<TARGET_FILE:velandrino-comando> ${CMAKE_BINARY_DIR}/npm-cache)
  set_tests_properties(rete_installa_claude PROPERTIES LABELS "rete;claude" SKIP_RETURN_CODE 77 TIMEOUT 1200)
endif()
