# Page tests: Node's test runner drives headless Chromium over the front-end files, with a fake
# bridge that knows the command table. Screenshots go into the build folder's schermate/.
# Before them, the native side's answers to the page's commands are recorded through the
# headless runner (registra_risposte.mjs), and the fake bridge checks every answer of a test
# against their shapes.
find_program(VRK_NODE node)
if(VRK_NODE)
  set(vrk_risposte_native ${CMAKE_BINARY_DIR}/risposte-native.json)
  add_test(NAME pagina_risposte_native
           COMMAND ${VRK_NODE} ${CMAKE_CURRENT_LIST_DIR}/registra_risposte.mjs ${vrk_risposte_native}
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(pagina_risposte_native PROPERTIES
    LABELS interfaccia
    TIMEOUT 240
    FIXTURES_SETUP risposte_native
    ENVIRONMENT "VRK_CARTELLA_BUILD=${CMAKE_BINARY_DIR}")
  file(GLOB vrk_test_pagina CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.test.mjs)
  foreach(file_test IN LISTS vrk_test_pagina)
    get_filename_component(nome ${file_test} NAME_WE)
    string(REPLACE ".test" "" nome ${nome})
    add_test(NAME pagina_${nome}
             COMMAND ${VRK_NODE} --test ${file_test}
             WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
    set_tests_properties(pagina_${nome} PROPERTIES
      LABELS interfaccia
      TIMEOUT 240
      FIXTURES_REQUIRED risposte_native
      ENVIRONMENT "VRK_CARTELLA_BUILD=${CMAKE_BINARY_DIR};VRK_RISPOSTE_NATIVE=${vrk_risposte_native}")
  endforeach()
endif()
