# The Windows build, included from the top CMakeLists.txt when the toolchain targets Windows.
# Sources are found by folder as on Linux; posix/ folders (and gtk/, the Linux window) are left
# out and the windows/ folders come in. The platform library with its Windows backends is always
# built; with VRK_WINDOWS_APP the application's modules and the headless command runner join it.
find_package(Threads REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(VRK_NLOHMANN_HEADER /usr/include/nlohmann CACHE PATH "Debian's nlohmann-json headers")
set(VRK_GOOGLETEST_SORGENTI /usr/src/googletest CACHE PATH "Debian's GoogleTest sources")
set(VRK_MODULI_TEST_WINDOWS piattaforma CACHE STRING "The test/unita folders built whole for Windows")
option(VRK_WINDOWS_APP "Build the application's modules, velandrino-comando.exe and velandrino-giudice.exe" ON)

# nlohmann-json is header-only: Debian's copy of the headers, copied beside the build so that the
# host's /usr/include (its C library) never reaches the cross compiler.
file(COPY ${VRK_NLOHMANN_HEADER} DESTINATION ${CMAKE_BINARY_DIR}/terzi)
add_library(vrk_json INTERFACE)
target_include_directories(vrk_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/terzi)
add_library(nlohmann_json::nlohmann_json ALIAS vrk_json)

file(GLOB_RECURSE vrk_sorgenti CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/piattaforma/*.cpp)
set(vrk_cartella_generati ${CMAKE_BINARY_DIR}/generati)
file(MAKE_DIRECTORY ${vrk_cartella_generati})
set(vrk_generati "")
include(${CMAKE_SOURCE_DIR}/strumenti/unicode.cmake)
if(VRK_WINDOWS_APP)
  # The window's own sources stay out: its web view has no Windows backend here, and the embedded
  # front end would need Brotli built for Windows. The application's road is then the one without
  # a web view (app/avvio/windows/senza_vista.cpp) in place of the window's (app/avvio/finestra.cpp).
  file(GLOB_RECURSE vrk_sorgenti_app CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/*.cpp ${CMAKE_SOURCE_DIR}/guscio/*.cpp)
  list(FILTER vrk_sorgenti_app EXCLUDE REGEX "/app/main\\.cpp$")
  list(FILTER vrk_sorgenti_app EXCLUDE REGEX "/app/eseguibili/")
  list(FILTER vrk_sorgenti_app EXCLUDE REGEX "/guscio/contenuti\\.cpp$")
  list(FILTER vrk_sorgenti_app EXCLUDE REGEX "/app/avvio/finestra\\.cpp$")
  list(APPEND vrk_sorgenti ${vrk_sorgenti_app})
  include(${CMAKE_SOURCE_DIR}/strumenti/comandi/strumento.cmake)
endif()
list(FILTER vrk_sorgenti EXCLUDE REGEX "^${vrk_radice_regex}/(.*/)?(posix|gtk)/")

add_library(velandrino_lib STATIC ${vrk_sorgenti} ${vrk_generati})
target_include_directories(velandrino_lib PUBLIC ${CMAKE_SOURCE_DIR} ${vrk_cartella_generati})
target_compile_options(velandrino_lib PRIVATE ${vrk_avvisi})
# Unicode (wide) Win32 entry points, Windows 10 1809 as the oldest system (the pseudo-console).
target_compile_definitions(velandrino_lib PUBLIC VRK_VERSIONE="${PROJECT_VERSION}"
  UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00 NTDDI_VERSION=0x0A000006)
target_link_libraries(velandrino_lib PUBLIC Threads::Threads nlohmann_json::nlohmann_json
  advapi32 shell32 ole32 uuid bcrypt wintrust crypt32 user32)

# Every program carries the manifest that makes its code page UTF-8.
enable_language(RC)
set(vrk_manifesto ${CMAKE_SOURCE_DIR}/cmake/windows/utf8.rc)
# The resource compiler does not tell the build that the script reads the manifest.
set_source_files_properties(${vrk_manifesto} PROPERTIES OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/windows/utf8.manifest)

if(VRK_WINDOWS_APP)
  add_executable(velandrino-comando ${CMAKE_SOURCE_DIR}/app/eseguibili/velandrino-comando.cpp ${vrk_manifesto})
  target_compile_options(velandrino-comando PRIVATE ${vrk_avvisi})
  target_link_libraries(velandrino-comando PRIVATE velandrino_lib)
  # The window program, a Windows program (no console of its own, as the uninstaller starts it):
  # its clean-up, its self-tests and its single instance, all but the window.
  add_executable(velandrino WIN32 ${CMAKE_SOURCE_DIR}/app/main.cpp ${vrk_manifesto})
  target_compile_options(velandrino PRIVATE ${vrk_avvisi})
  target_link_libraries(velandrino PRIVATE velandrino_lib)
  # The hook that Claude Code runs before every tool call, beside the programs as on Linux.
  add_executable(velandrino-giudice ${CMAKE_SOURCE_DIR}/app/eseguibili/velandrino-giudice.cpp ${vrk_manifesto})
  target_compile_options(velandrino-giudice PRIVATE ${vrk_avvisi})
  target_link_libraries(velandrino-giudice PRIVATE velandrino_lib)
  # The application's resources and its own Node beside the programs, as on Linux.
  include(${CMAKE_SOURCE_DIR}/strumenti/risorse/strumento.cmake)
endif()

if(NOT VRK_TEST)
  return()
endif()
enable_testing()

# GoogleTest from Debian's own sources, built with the cross compiler.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${VRK_GOOGLETEST_SORGENTI} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# One program per module folder, as on Linux; each runs as one process under the emulator (one
# start of Wine per program, not per test case). The folders named in VRK_MODULI_TEST_WINDOWS are
# built whole (outside posix/); of the application's modules, whose tests drive POSIX stand-ins,
# only the windows/ subfolder is.
function(vrk_test_windows modulo sorgenti)
  add_executable(test_${modulo} ${sorgenti} ${CMAKE_SOURCE_DIR}/test/supporto/supporto.cpp
                 ${CMAKE_SOURCE_DIR}/test/supporto/windows/sistema.cpp ${vrk_manifesto})
  target_include_directories(test_${modulo} PRIVATE ${CMAKE_SOURCE_DIR}/test)
  target_compile_options(test_${modulo} PRIVATE ${vrk_avvisi})
  target_compile_definitions(test_${modulo} PRIVATE
    VRK_CARTELLA_FINTI="${CMAKE_SOURCE_DIR}/test/finti"
    VRK_CARTELLA_FINTI_BUILD="${CMAKE_BINARY_DIR}/finti"
    VRK_CARTELLA_BUILD="${CMAKE_BINARY_DIR}"
    VRK_CARTELLA_SORGENTI="${CMAKE_SOURCE_DIR}")
  target_link_libraries(test_${modulo} PRIVATE velandrino_lib GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME test_${modulo} COMMAND test_${modulo})
  set_tests_properties(test_${modulo} PROPERTIES LABELS ${modulo} ENVIRONMENT "WINEDEBUG=-all")
endfunction()

foreach(modulo IN LISTS VRK_MODULI_TEST_WINDOWS)
  file(GLOB_RECURSE sorgenti CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/test/unita/${modulo}/*.cpp)
  list(FILTER sorgenti EXCLUDE REGEX "^${vrk_radice_regex}/(.*/)?posix/")
  if(sorgenti)
    vrk_test_windows(${modulo} "${sorgenti}")
  endif()
endforeach()

if(VRK_WINDOWS_APP)
  file(GLOB cartelle_test LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/test/unita/*)
  foreach(cartella IN LISTS cartelle_test)
    get_filename_component(modulo ${cartella} NAME)
    if(modulo IN_LIST VRK_MODULI_TEST_WINDOWS OR NOT IS_DIRECTORY ${cartella}/windows)
      continue()
    endif()
    file(GLOB_RECURSE sorgenti CONFIGURE_DEPENDS ${cartella}/windows/*.cpp)
    if(sorgenti)
      vrk_test_windows(${modulo} "${sorgenti}")
    endif()
  endforeach()
endif()

# The fakes of test/finti/windows/, built as finti/<name>.exe: claude.exe for the runner's checks
# under Wine (the fake Claude Code on the build's Node), powershell.exe for the Claude Code lookup.
if(VRK_WINDOWS_APP)
  foreach(finto claude powershell)
    add_executable(${finto}-finto ${CMAKE_SOURCE_DIR}/test/finti/windows/${finto}.cpp ${vrk_manifesto})
    set_target_properties(${finto}-finto PROPERTIES OUTPUT_NAME ${finto} RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/finti)
    target_compile_options(${finto}-finto PRIVATE ${vrk_avvisi})
  endforeach()
endif()
