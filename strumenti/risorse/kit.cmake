# The customer's Kit among the resources: kit.py checks the folder when the build is configured
# (a fault stops the configuration, naming the file) and again whenever one of its files changes,
# then copies it. Its names, file kinds and version lines are what it checks (see kit.py).
set(vrk_strumento_kit ${CMAKE_CURRENT_LIST_DIR}/kit.py)

# Lays the Kit folder `kit` out under `risorse` (a build's resources/ folder); `uscita` gets the
# files the build makes. An empty `kit` removes what an earlier Kit put there.
function(vrk_kit_nelle_risorse kit risorse uscita)
  set(${uscita} "" PARENT_SCOPE)
  if(kit STREQUAL "")
    execute_process(COMMAND ${Python3_EXECUTABLE} ${vrk_strumento_kit} togli ${risorse}
                    RESULT_VARIABLE esito ERROR_VARIABLE errori)
    if(NOT esito EQUAL 0)
      message(FATAL_ERROR "the resources of an earlier Kit could not be removed from ${risorse}: ${errori}")
    endif()
    return()
  endif()
  get_filename_component(kit "${kit}" ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  execute_process(COMMAND ${Python3_EXECUTABLE} ${vrk_strumento_kit} controlla ${kit} ${vrk_sorgente_risorse}
                  RESULT_VARIABLE esito OUTPUT_VARIABLE avvisi ERROR_VARIABLE errori)
  if(NOT esito EQUAL 0)
    message(FATAL_ERROR "VRK_KIT_DIR=${kit} is refused: ${errori}")
  endif()
  if(avvisi)
    message(WARNING "VRK_KIT_DIR=${kit}: ${avvisi}")
  endif()
  file(GLOB_RECURSE relativi CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE ${kit} ${kit}/*)
  set(copie ${risorse}/pannello/dal-kit.txt)
  set(sorgenti "")
  foreach(relativo IN LISTS relativi)
    list(APPEND copie ${risorse}/${relativo})
    list(APPEND sorgenti ${kit}/${relativo})
  endforeach()
  add_custom_command(
    OUTPUT ${copie}
    COMMAND ${Python3_EXECUTABLE} ${vrk_strumento_kit} copia ${kit} ${vrk_sorgente_risorse} ${risorse}
    DEPENDS ${vrk_strumento_kit} ${sorgenti}
    COMMENT "The Kit's pieces among the resources, from ${kit}")
  set(${uscita} ${copie} PARENT_SCOPE)
endfunction()
