# The start-up's tests run the built application and the headless command runner: they are built
# before the test program. Deferred to the end of the configuration, when both kinds of target exist.
function(vrk_prove_dipendenze)
  if(TARGET test_avvio)
    add_dependencies(test_avvio velandrino velandrino-comando)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vrk_prove_dipendenze)
