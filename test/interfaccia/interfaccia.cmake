# Page tests: Node's test runner drives headless Chromium over the front-end files, with a fake
# bridge that knows the command table. Screenshots go into the build folder's schermate/.
find_program(VRK_NODE node)
if(VRK_NODE)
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
      ENVIRONMENT "VRK_CARTELLA_BUILD=${CMAKE_BINARY_DIR}")
  endforeach()
endif()
