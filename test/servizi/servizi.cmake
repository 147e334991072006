# The application's services scripts, run as the application runs them: the Linux one against the
# fake systemctl of test/finti, the Windows one against the fake schtasks.
find_program(VRK_NODE node REQUIRED)
add_test(NAME servizi_linux COMMAND ${VRK_NODE} --test ${CMAKE_CURRENT_LIST_DIR}/servizi.test.mjs)
set_tests_properties(servizi_linux PROPERTIES LABELS pannello TIMEOUT 120)
add_test(NAME servizi_windows COMMAND ${VRK_NODE} --test ${CMAKE_CURRENT_LIST_DIR}/servizi-windows.test.mjs)
set_tests_properties(servizi_windows PROPERTIES LABELS pannello TIMEOUT 120)
add_test(NAME servizi_stop COMMAND ${VRK_NODE} --test ${CMAKE_CURRENT_LIST_DIR}/stop.test.mjs)
set_tests_properties(servizi_stop PROPERTIES
  LABELS pannello TIMEOUT 120 ENVIRONMENT "VRK_CARTELLA_BUILD=${CMAKE_BINARY_DIR}")
