# End-to-end tests of the real window: each test drives a program through WebKitWebDriver on a
# virtual display of its own (xvfb-run), so no display is needed. finestra.mjs and chat.mjs run the
# application itself, as does preparazione.mjs (the Claude and folder screens), and kit.mjs the
# application with the test Kit among its resources; ponte.mjs and dialoghi.mjs run the shell with the test's own dispatcher (eco.cpp).
add_executable(vrk_e2e_eco ${CMAKE_CURRENT_SOURCE_DIR}/e2e/eco.cpp)
target_compile_options(vrk_e2e_eco PRIVATE ${vrk_avvisi})
target_link_libraries(vrk_e2e_eco PRIVATE velandrino_lib)

# The application as a build given the test Kit lays it out (test/kit: the fakes in the layout of
# the resources): the same program, beside resources made by the same steps as a build's with
# VRK_KIT_DIR. Only tests run it; the build's own resources/ never holds a fake.
set(vrk_cartella_kit_prova ${CMAKE_BINARY_DIR}/e2e-kit)
add_executable(vrk_kit_prova ${CMAKE_SOURCE_DIR}/app/main.cpp)
set_target_properties(vrk_kit_prova PROPERTIES OUTPUT_NAME velandrino RUNTIME_OUTPUT_DIRECTORY ${vrk_cartella_kit_prova})
target_compile_options(vrk_kit_prova PRIVATE ${vrk_avvisi})
target_link_libraries(vrk_kit_prova PRIVATE velandrino_lib)
vrk_copia_risorse(${vrk_cartella_kit_prova}/resources vrk_risorse_kit_prova)
vrk_kit_nelle_risorse(${CMAKE_SOURCE_DIR}/test/kit ${vrk_cartella_kit_prova}/resources vrk_kit_prova_copiato)
add_custom_target(vrk_risorse_kit_prova DEPENDS ${vrk_risorse_kit_prova} ${vrk_kit_prova_copiato})
add_dependencies(vrk_kit_prova vrk_risorse_kit_prova)
file(MAKE_DIRECTORY ${vrk_cartella_kit_prova})
file(CREATE_LINK ${CMAKE_BINARY_DIR}/node ${vrk_cartella_kit_prova}/node SYMBOLIC)
# The hook program, which the chat looks for beside the application's programs.
file(CREATE_LINK ${CMAKE_BINARY_DIR}/velandrino-giudice ${vrk_cartella_kit_prova}/velandrino-giudice SYMBOLIC)
add_dependencies(vrk_kit_prova velandrino-giudice)

find_program(vrk_xvfb_run xvfb-run)
find_program(vrk_webdriver WebKitWebDriver)
find_program(vrk_node node)
if(vrk_xvfb_run AND vrk_webdriver AND vrk_node)
  foreach(prova IN ITEMS "finestra|velandrino" "chat|velandrino" "preparazione|velandrino" "ponte|vrk_e2e_eco" "dialoghi|vrk_e2e_eco" "menu|velandrino" "video|velandrino" "kit|vrk_kit_prova")
    string(REPLACE "|" ";" parti ${prova})
    list(GET parti 0 nome)
    list(GET parti 1 programma)
    add_test(NAME e2e_${nome}
             COMMAND ${vrk_xvfb_run} -a -s "-screen 0 1280x900x24"
                     ${vrk_node} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/${nome}.mjs $<TARGET_FILE:${programma}>
                     ${vrk_webdriver} ${CMAKE_BINARY_DIR}/e2e)
    # xvfb-run -a picks the first free display, and two that start together can pick the same one.
    set_tests_properties(e2e_${nome} PROPERTIES LABELS "e2e" TIMEOUT 180 RESOURCE_LOCK vrk_xvfb)
  endforeach()
  # A new user's first run with the real Claude Code, installed by the contract tests' fixture
  # (the walk skips with 77 without it).
  add_test(NAME e2e_benvenuto
           COMMAND ${vrk_xvfb_run} -a -s "-screen 0 1280x900x24"
                   ${vrk_node} ${CMAKE_CURRENT_SOURCE_DIR}/e2e/benvenuto.mjs $<TARGET_FILE:velandrino>
                   ${vrk_webdriver} ${CMAKE_BINARY_DIR}/e2e ${CMAKE_BINARY_DIR}/claude-code)
  set_tests_properties(e2e_benvenuto PROPERTIES LABELS "e2e" TIMEOUT 300 RESOURCE_LOCK vrk_xvfb
    FIXTURES_REQUIRED claude_code_vero SKIP_RETURN_CODE 77)
else()
  message(WARNING "end-to-end tests left out: xvfb-run, WebKitWebDriver or node is missing")
endif()
