# The embedded front end: every file of interfaccia/ compressed with Brotli into a generated C++
# table, with the SHA-256 digest of every script for the page's security policy. The glob is
# checked at every build, so a file added to interfaccia/ reruns the step like a changed one.
add_executable(vrk_incorpora ${CMAKE_SOURCE_DIR}/strumenti/interfaccia/incorpora.cpp)
target_compile_options(vrk_incorpora PRIVATE ${vrk_avvisi})
target_link_libraries(vrk_incorpora PRIVATE PkgConfig::BROTLI OpenSSL::Crypto Threads::Threads)

file(GLOB_RECURSE vrk_file_interfaccia CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/interfaccia/*)
set(vrk_interfaccia_generata ${vrk_cartella_generati}/interfaccia_incorporata.cpp)
add_custom_command(
  OUTPUT ${vrk_interfaccia_generata}
  COMMAND vrk_incorpora ${CMAKE_SOURCE_DIR}/interfaccia ${vrk_interfaccia_generata}
  DEPENDS vrk_incorpora ${vrk_file_interfaccia}
  COMMENT "Embedded front end")
# The table is one long string literal per file; the pedantic limit on literal length (meant for
# C90 compilers) does not apply to the compilers we build with.
set_source_files_properties(${vrk_interfaccia_generata} PROPERTIES COMPILE_OPTIONS "-Wno-overlength-strings")
list(APPEND vrk_generati ${vrk_interfaccia_generata})
