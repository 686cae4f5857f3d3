# The tests: one GoogleTest binary per directory of tests/, each test its own CTest test.
#
# A directory named after a layer (tests/kit_screen, tests/cli) links that layer; any other
# directory (tests/reliability) links the two front ends, the editor and the command line. Each
# also links the support pieces and libraries listed for it below, nothing else.
include(GoogleTest)
if(tolvanik_gtest_sources)
  # Built with the project's compiler, as Debian builds it; not installed.
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${tolvanik_gtest_sources} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

set(test_support_pty_uses test_support_vterm)
set(tests_uses_platform ${test_support_pty_uses})
set(tests_uses_kit ${test_support_pty_uses} test_support_kit)
set(tests_uses_reliability ${test_support_pty_uses})
foreach(dir kit_base kit_input kit_screen kit_windows kit_forms kit_prompt)
  set(tests_uses_${dir} test_support_kit)
endforeach()
set(tests_uses_cli test_support nlohmann_json::nlohmann_json)
set(tests_uses_hosts ${test_support_pty_uses})
set(tests_uses_default test_support)
if(WIN32)
  # No libvterm and no pseudo-terminals there. The test files that drive terminals, fork, set
  # file modes, talk through pipes and FIFOs or capture streams in memory are the POSIX host's;
  # the rest run under Wine. Of the history's: platform/history_files_test intercepts the
  # C library's sync calls, forks and meets FIFOs and file-size limits, and
  # editor/settings_test starts the program through fork and a pipe (and the Windows build's
  # tests start no program); the history's own rules run here in players/ and editor/.
  set(tests_uses_platform test_support)
  set(tests_uses_kit test_support_kit)
  set(tests_posix_only reliability cli hosts platform/charset_test platform/dosfile_test
      platform/host_test platform/posix_calls_test platform/process_test platform/term_output_test
      platform/term_session_test platform/terminfo_test editor/main_sequence_test
      editor/records_test kit/terminal_demo_test platform/history_files_test
      editor/settings_test)
endif()

# Tests run alone, whatever ctest's -j: they drive programs on pseudo-terminals, wait on real
# time or share files between processes, and a busy machine would make their bounded waits
# fail. Patterns are gtest filters over "Suite.Name"; pty ones are labelled pty as well.
set(tests_pty "Session.*:KitOnTerminal.*:*Pty*:WindowsConsole.*")
# The file layer's tests lock, wait on and share their files with child processes.
set(tests_processes "DosFileTest.*:FilesWindows.*")
# Replays of inputs the fuzz targets once found, labelled fuzz.
set(tests_fuzz "FuzzRegressions.*")

set(tests_env "TOLVANIK_BIN=${CMAKE_BINARY_DIR}/tolvanik")
# The programs the tests start (none of the Windows build's tests starts the program).
set(tests_programs tolvanik mkdemo)
if(WIN32)
  set(tests_programs mkdemo)
endif()
if(CMAKE_CROSSCOMPILING_EMULATOR)
  # The tests that start the program start it under the emulator too, through these scripts.
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
  foreach(program tolvanik mkdemo)
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/${program}-emulated
         CONTENT "#!/bin/sh\nexec ${emulator} $<TARGET_FILE:${program}> \"$@\"\n"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                          WORLD_READ WORLD_EXECUTE)
  endforeach()
  set(tests_env "TOLVANIK_BIN=${CMAKE_BINARY_DIR}/tolvanik-emulated")
endif()

set(tests_out ${CMAKE_BINARY_DIR}/tests)

add_subdirectory(tests/support)

# Registers the tests of `target` that `filter` selects (`part` names the selection), with a
# label and extra properties.
function(tolvanik_discover target part filter label)
  gtest_discover_tests(${target}
    TEST_FILTER "${filter}"
    TEST_LIST ${target}_${part}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES NO_PRETTY_TYPES
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES LABELS ${label} ENVIRONMENT "${tests_env}" TIMEOUT 300 ${ARGN})
endfunction()

file(GLOB test_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/*)
foreach(path ${test_dirs})
  get_filename_component(dir ${path} NAME)
  file(GLOB sources CONFIGURE_DEPENDS ${path}/*.cpp)
  if(NOT WIN32)
    list(FILTER sources EXCLUDE REGEX "_windows_test\\.cpp$")  # the Windows host's own tests
  endif()
  foreach(posix_only ${tests_posix_only})
    if(posix_only STREQUAL dir)
      set(sources "")
    endif()
    list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/tests/${posix_only}.cpp)
  endforeach()
  if(NOT IS_DIRECTORY ${path} OR dir STREQUAL "support" OR dir STREQUAL "fuzz" OR NOT sources)
    continue()
  endif()
  set(target tests_${dir})
  add_executable(${target} ${sources})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${dir}
                        RUNTIME_OUTPUT_DIRECTORY ${tests_out})
  set(layer editor cli)
  if(dir IN_LIST tolvanik_layers)
    set(layer ${dir})
  endif()
  set(uses ${tests_uses_default})
  if(DEFINED tests_uses_${dir})
    set(uses ${tests_uses_${dir}})
  endif()
  target_link_libraries(${target} PRIVATE ${layer} ${uses} GTest::gtest_main)
  tolvanik_warnings(${target})
  add_dependencies(${target} ${tests_programs})

  if(dir STREQUAL "reliability")
    # One test, so that its closing totals (cases tried, faults survived, bytes lost) are
    # printed; the whole output is kept in tests/reliability.log for the README's figures.
    add_test(NAME reliability
      COMMAND bash -c "\"$0\" --gtest_brief=1 2>&1 | tee \"$1\"; exit \${PIPESTATUS[0]}"
              $<TARGET_FILE:${target}> ${tests_out}/reliability.log
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(reliability PROPERTIES LABELS reliability RUN_SERIAL TRUE
      ENVIRONMENT "${tests_env}" TIMEOUT 1500)
  elseif(CMAKE_VERSION VERSION_LESS 3.22)
    # No discovery filter before 3.22: every test runs alone, labelled unit.
    tolvanik_discover(${target} all "*" unit RUN_SERIAL TRUE)
  else()
    tolvanik_discover(${target} unit "-${tests_pty}:${tests_processes}:${tests_fuzz}" unit)
    tolvanik_discover(${target} processes "${tests_processes}" unit RUN_SERIAL TRUE)
    tolvanik_discover(${target} pty "${tests_pty}" pty RUN_SERIAL TRUE)
    tolvanik_discover(${target} fuzz "${tests_fuzz}" fuzz)
  endif()
endforeach()

# Everything `make tests` promises: every test binary, the program and the demo maker.
add_custom_target(tests)
foreach(path ${test_dirs})
  get_filename_component(dir ${path} NAME)
  if(TARGET tests_${dir})
    add_dependencies(tests tests_${dir})
  endif()
endforeach()
add_dependencies(tests ${tests_programs})

# A build for another host: its program against this machine's on one database, byte for byte
# (the native build's programs, from TOLVANIK_NATIVE_BUILD; skipped when they are not built).
if(CMAKE_CROSSCOMPILING_EMULATOR AND NOT WIN32)
  set(TOLVANIK_NATIVE_BUILD ${PROJECT_SOURCE_DIR}/build CACHE PATH
      "The native build whose programs the cross-built ones are compared with")
  add_test(NAME same_bytes_as_native
    COMMAND ${PROJECT_SOURCE_DIR}/tests/hosts/same_bytes.sh ${TOLVANIK_NATIVE_BUILD}/tolvanik
            ${TOLVANIK_NATIVE_BUILD}/mkdemo ${CMAKE_BINARY_DIR}/tolvanik-emulated
            ${CMAKE_BINARY_DIR}/mkdemo-emulated)
  set_tests_properties(same_bytes_as_native PROPERTIES LABELS unit SKIP_RETURN_CODE 77
                       TIMEOUT 300)
endif()

# The Windows build: its program in its console under Wine on a pseudo-terminal, driven by the
# native build's scenario test (tests/hosts; skipped when it is not built).
if(WIN32)
  set(TOLVANIK_NATIVE_BUILD ${PROJECT_SOURCE_DIR}/build CACHE PATH
      "The native build whose scenario test drives the Windows program")
  add_test(NAME windows_console_scenario
    COMMAND bash -c "[ -x \"$0\" ] || exit 77; exec \"$0\" --gtest_filter=WindowsConsole.*"
            ${TOLVANIK_NATIVE_BUILD}/tests/hosts
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(windows_console_scenario PROPERTIES LABELS unit RUN_SERIAL TRUE
    SKIP_RETURN_CODE 77 TIMEOUT 300
    ENVIRONMENT "TOLVANIK_WINDOWS_BIN=$<TARGET_FILE:tolvanik>;TOLVANIK_BIN=${TOLVANIK_NATIVE_BUILD}/tolvanik")
  add_dependencies(tests tolvanik)
endif()
