# Finds what each part of the build links. Every missing package that a part being built
# needs is named by its Debian name in tolvanik_missing; CMakeLists.txt then stops with one line.
find_package(PkgConfig QUIET)
set(tolvanik_missing "")

# Records a missing Debian package for the closing message.
macro(tolvanik_need package)
  list(APPEND tolvanik_missing ${package})
endmacro()

if(NOT PKG_CONFIG_FOUND)
  message(FATAL_ERROR "pkg-config is missing: apt-get install pkg-config")
endif()

# The program: terminfo (platform), CLI11 and nlohmann/json (editor, header-only).
pkg_check_modules(tinfo QUIET tinfo)
if(NOT tinfo_FOUND)
  tolvanik_need(libncurses-dev)
endif()
find_package(CLI11 CONFIG QUIET)
if(NOT CLI11_FOUND)
  tolvanik_need(libcli11-dev)
endif()
find_package(nlohmann_json CONFIG QUIET)
if(NOT nlohmann_json_FOUND)
  tolvanik_need(nlohmann-json3-dev)
endif()

# The tests: GoogleTest, libvterm as the reference terminal.
set(TOLVANIK_WANT_TESTS OFF)
if(NOT TOLVANIK_TESTS STREQUAL "OFF" AND NOT TOLVANIK_FUZZ)
  set(tests_missing "")
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    list(APPEND tests_missing libgtest-dev)
  endif()
  pkg_check_modules(vterm QUIET IMPORTED_TARGET vterm)
  if(NOT vterm_FOUND)
    list(APPEND tests_missing libvterm-dev)
  endif()
  if(NOT tests_missing)
    set(TOLVANIK_WANT_TESTS ON)
  elseif(TOLVANIK_TESTS STREQUAL "ON")
    list(APPEND tolvanik_missing ${tests_missing})
  else()
    list(JOIN tests_missing " " names)
    message(NOTICE "Tests not built; they need: apt-get install ${names}")
  endif()
endif()

# The benchmark: Google Benchmark, ncursesw as its reference renderer, libvterm.
if(TOLVANIK_BENCH)
  find_package(benchmark CONFIG QUIET)
  if(NOT benchmark_FOUND)
    tolvanik_need(libbenchmark-dev)
  endif()
  pkg_check_modules(ncursesw QUIET IMPORTED_TARGET ncursesw)
  if(NOT ncursesw_FOUND)
    tolvanik_need(libncurses-dev)
  endif()
  if(NOT TARGET PkgConfig::vterm)
    pkg_check_modules(vterm QUIET IMPORTED_TARGET vterm)
    if(NOT vterm_FOUND)
      tolvanik_need(libvterm-dev)
    endif()
  endif()
endif()

# The fuzz targets: clang with libFuzzer's run-time.
if(TOLVANIK_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "The fuzz targets need clang: apt-get install clang libclang-rt-14-dev "
                      "and configure with CMAKE_CXX_COMPILER=clang++ (cmake --preset fuzz)")
endif()
