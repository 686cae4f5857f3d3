# The benchmark tool (bench/*.cpp -> <build>/bench/bench_tool): the editor's layers beside the
# reference renderer (ncursesw) and terminal (libvterm), on pseudo-terminals; bench/run.sh runs it.
file(GLOB bench_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*.cpp)
add_executable(bench_tool ${bench_sources})
# Exported symbols, so that the call stack a crash writes to the run log names its functions.
set_target_properties(bench_tool PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench
                      ENABLE_EXPORTS ON)
target_link_libraries(bench_tool PRIVATE editor benchmark::benchmark PkgConfig::ncursesw
                      PkgConfig::vterm util)
tolvanik_warnings(bench_tool)
add_dependencies(bench_tool tolvanik mkdemo)
