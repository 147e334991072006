# The Windows build, included from the top CMakeLists.txt when the toolchain targets Windows.
# Sources are found by folder as on Linux; posix/ folders (and gtk/, the Linux window) are left
# out and the windows/ folders come in. What is built here is the platform library with its
# Windows backends; modules whose code still calls POSIX directly join when they have moved it
# behind the platform headers.
find_package(Threads REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(VRK_NLOHMANN_HEADER /usr/include/nlohmann CACHE PATH "Debian's nlohmann-json headers")
set(VRK_GOOGLETEST_SORGENTI /usr/src/googletest CACHE PATH "Debian's GoogleTest sources")
set(VRK_MODULI_TEST_WINDOWS piattaforma CACHE STRING "The test/unita folders built for Windows")

# nlohmann-json is header-only: Debian's copy of the headers, copied beside the build so that the
# host's /usr/include (its C library) never reaches the cross compiler.
file(COPY ${VRK_NLOHMANN_HEADER} DESTINATION ${CMAKE_BINARY_DIR}/terzi)
add_library(vrk_json INTERFACE)
target_include_directories(vrk_json SYSTEM INTERFACE ${CMAKE_BINARY_DIR}/terzi)
add_library(nlohmann_json::nlohmann_json ALIAS vrk_json)

file(GLOB_RECURSE vrk_sorgenti CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/piattaforma/*.cpp)
list(FILTER vrk_sorgenti EXCLUDE REGEX "^${vrk_radice_regex}/(.*/)?posix/")

set(vrk_cartella_generati ${CMAKE_BINARY_DIR}/generati)
file(MAKE_DIRECTORY ${vrk_cartella_generati})
set(vrk_generati "")
include(${CMAKE_SOURCE_DIR}/strumenti/unicode.cmake)

add_library(velandrino_lib STATIC ${vrk_sorgenti} ${vrk_generati})
target_include_directories(velandrino_lib PUBLIC ${CMAKE_SOURCE_DIR} ${vrk_cartella_generati})
target_compile_options(velandrino_lib PRIVATE ${vrk_avvisi})
# Unicode (wide) Win32 entry points, Windows 10 as the oldest system (the pseudo-console).
target_compile_definitions(velandrino_lib PUBLIC VRK_VERSIONE="${PROJECT_VERSION}"
  UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
target_link_libraries(velandrino_lib PUBLIC Threads::Threads nlohmann_json::nlohmann_json
  advapi32 shell32 ole32 uuid bcrypt wintrust crypt32 user32)

if(NOT VRK_TEST)
  return()
endif()
enable_testing()

# GoogleTest from Debian's own sources, built with the cross compiler.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${VRK_GOOGLETEST_SORGENTI} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# One program per module folder, as on Linux, from the files outside posix/; each runs as one
# process under the emulator (one start of Wine per program, not per test case).
foreach(modulo IN LISTS VRK_MODULI_TEST_WINDOWS)
  set(cartella ${CMAKE_SOURCE_DIR}/test/unita/${modulo})
  file(GLOB_RECURSE sorgenti CONFIGURE_DEPENDS ${cartella}/*.cpp)
  list(FILTER sorgenti EXCLUDE REGEX "^${vrk_radice_regex}/(.*/)?posix/")
  if(NOT sorgenti)
    continue()
  endif()
  add_executable(test_${modulo} ${sorgenti} ${CMAKE_SOURCE_DIR}/test/supporto/supporto.cpp
                 ${CMAKE_SOURCE_DIR}/test/supporto/windows/sistema.cpp)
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
endforeach()
