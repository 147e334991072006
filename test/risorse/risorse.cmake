# The application's own scripts (the welcome module and the panel script), run as the application
# runs them: the shipped copies in the build's resources/, the real Claude Code against the fake
# Messages API where it is installed, and the native commands that call them.
find_program(VRK_NODE node REQUIRED)
add_test(NAME risorse_benvenuto COMMAND ${VRK_NODE} --test ${CMAKE_CURRENT_LIST_DIR}/benvenuto.test.mjs)
set_tests_properties(risorse_benvenuto PROPERTIES LABELS risorse TIMEOUT 300
  ENVIRONMENT "VRK_CARTELLA_BUILD=${CMAKE_BINARY_DIR};VRK_CLAUDE_CODE_CACHE=${CMAKE_BINARY_DIR}/claude-code")
add_test(NAME risorse_pannello COMMAND ${VRK_NODE} --test ${CMAKE_CURRENT_LIST_DIR}/pannello.test.mjs)
set_tests_properties(risorse_pannello PROPERTIES LABELS risorse TIMEOUT 300 ENVIRONMENT "VRK_CARTELLA_BUILD=${CMAKE_BINARY_DIR}")
# The build's Kit step: the Kit folders it accepts and refuses, and its copy among the resources.
add_test(NAME risorse_kit COMMAND ${VRK_NODE} --test ${CMAKE_CURRENT_LIST_DIR}/kit.test.mjs)
set_tests_properties(risorse_kit PROPERTIES LABELS risorse TIMEOUT 120 ENVIRONMENT "VRK_PYTHON3=${Python3_EXECUTABLE}")
