# The dispatcher's command table, generated from app/comandi/comandi.json (the single source that
# the page tests read too).
add_custom_command(
  OUTPUT ${vrk_cartella_generati}/comandi_tabella.inc
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/strumenti/comandi/genera_comandi.py
          ${CMAKE_SOURCE_DIR}/app/comandi/comandi.json ${vrk_cartella_generati}/comandi_tabella.inc
  DEPENDS ${CMAKE_SOURCE_DIR}/strumenti/comandi/genera_comandi.py ${CMAKE_SOURCE_DIR}/app/comandi/comandi.json
  COMMENT "Command table")
list(APPEND vrk_generati ${vrk_cartella_generati}/comandi_tabella.inc)
