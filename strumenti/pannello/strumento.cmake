# The control panel's tests run the headless runner with the resources beside it (the services
# script among them): both are built before the test program. Deferred until the targets exist.
function(vrk_pannello_dipendenze)
  if(TARGET test_pannello)
    add_dependencies(test_pannello velandrino-comando vrk_risorse)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vrk_pannello_dipendenze)
