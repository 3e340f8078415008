# The extension's tests under wine: the COM contract, registration through
# regsvr32, the menu and the hand-off, each against the built DLL.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(QUORVANE_GTEST_SOURCE "/usr/src/googletest/googletest" CACHE PATH
    "GoogleTest sources to cross-compile")
add_subdirectory("${QUORVANE_GTEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

set(shell_tests_dir "${QUORVANE_ROOT}/tests/shell/windows")

# Stands in for the program: writes the command line it got and its split.
add_executable(quorvane_shell_stub "${shell_tests_dir}/stub_program.cpp")
target_compile_definitions(quorvane_shell_stub PRIVATE UNICODE _UNICODE)
target_link_options(quorvane_shell_stub PRIVATE ${shell_static_link} -municode)
target_link_libraries(quorvane_shell_stub PRIVATE shell32)

# Invokes one verb of the menu on paths given on its command line; the
# end-to-end test runs it against the application's own listener.
add_executable(quorvane_shell_invoke "${shell_tests_dir}/invoke_program.cpp")
target_compile_definitions(quorvane_shell_invoke PRIVATE UNICODE _UNICODE)
target_include_directories(quorvane_shell_invoke PRIVATE "${QUORVANE_ROOT}")
target_link_options(quorvane_shell_invoke PRIVATE ${shell_static_link} -municode)
target_link_libraries(quorvane_shell_invoke PRIVATE ole32 uuid shell32)
add_dependencies(quorvane_shell_invoke quorvane_shell)

file(GLOB shell_test_sources CONFIGURE_DEPENDS "${shell_tests_dir}/*_test.cpp"
     "${shell_tests_dir}/*_support.cpp" "${shell_tests_dir}/*.h")
add_executable(quorvane_shell_windows_tests ${shell_test_sources})
target_compile_options(quorvane_shell_windows_tests PRIVATE ${shell_warnings})
target_include_directories(quorvane_shell_windows_tests PRIVATE "${QUORVANE_ROOT}")
target_link_libraries(quorvane_shell_windows_tests PRIVATE quorvane_shell_win gtest_main)
target_link_options(quorvane_shell_windows_tests PRIVATE ${shell_static_link})
add_dependencies(quorvane_shell_windows_tests quorvane_shell quorvane_shell_stub)

foreach(suite IN ITEMS ShellComServer ShellRegistration ShellContextMenu ShellHandOff)
    add_test(NAME ${suite} COMMAND quorvane_shell_windows_tests --gtest_color=no
             "--gtest_filter=${suite}.*")
    set_tests_properties(${suite} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300)
endforeach()
