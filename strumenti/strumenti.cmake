# Build-time tools: each adds its generated files to vrk_generati (sources of the library) and,
# where a separate target is needed, its name to vrk_dipendenze_generate.
set(vrk_cartella_generati ${CMAKE_BINARY_DIR}/generati)
file(MAKE_DIRECTORY ${vrk_cartella_generati})

include(${CMAKE_SOURCE_DIR}/strumenti/unicode.cmake)

# Further tools (the embedded front end, the command table) include their own fragments here.
file(GLOB vrk_frammenti_strumenti CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/strumenti/*/strumento.cmake)
foreach(frammento IN LISTS vrk_frammenti_strumenti)
  include(${frammento})
endforeach()
