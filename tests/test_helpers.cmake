# What the test directories of the full tree share, defined once: the root CMakeLists.txt includes
# this before it adds them, so every one of them sees these variables and functions.
#   work         the tests' work folder in the build tree
#   all_cases    the joined case file that every host runs (written by the test cases.prepare)
#   mexhost      the Linux test host, which runs, checks and compares the case results
#   plugin_table the test host's plug-in table as text (written by the test plugins.table)
#   octave_cli   Octave as every suite starts it: no startup files and no history (saving the
#                history at exit fails in Octave 7 with an error that is not one)
#   host_suite(NAME CHECKER COMMAND...), same_as_linux(NAME [PLUGIN...])
find_program(OCTAVE_CLI octave-cli REQUIRED)
set(octave_cli ${OCTAVE_CLI} --no-gui --norc --quiet --no-history)
set(work ${CMAKE_BINARY_DIR}/test-work)
file(MAKE_DIRECTORY ${work})
set(all_cases ${work}/all_cases.txt)
set(mexhost $<TARGET_FILE:mexhost>)
set(plugin_table ${work}/plugin_table.txt)
add_test(NAME plugins.table COMMAND ${mexhost} plugins ${plugin_table})
set_tests_properties(plugins.table PROPERTIES FIXTURES_SETUP plugin_table)
# A case of a plug-in that the table does not hold stops the check, naming it, instead of being
# checked as some other plug-in.
file(WRITE ${work}/unknown_plugin.cases "case unknown NoSuchPlugin 1\nin double 1 1 1\nexpect reference\nend\n")
file(WRITE ${work}/unknown_plugin.results "case unknown\nout 1 1 0x3ff0000000000000\nend\n")
add_test(NAME plugins.unknown_name_is_an_error COMMAND ${mexhost} check ${work}/unknown_plugin.cases
    ${work}/unknown_plugin.results)
set_tests_properties(plugins.unknown_name_is_an_error PROPERTIES
    PASS_REGULAR_EXPRESSION "^NoSuchPlugin is not in the plug-in table")

# A host suite NAME: COMMAND... writes ${work}/NAME.results from the case file; then CHECKER (a
# test host) checks those results against the cases' expectations.
function(host_suite name checker)
    add_test(NAME ${name}.run COMMAND ${ARGN})
    set_tests_properties(${name}.run PROPERTIES FIXTURES_REQUIRED cases FIXTURES_SETUP ${name}_results)
    add_test(NAME ${name}.check COMMAND ${checker} check ${all_cases} ${work}/${name}.results)
    set_tests_properties(${name}.check PROPERTIES FIXTURES_REQUIRED "cases;${name}_results")
endfunction()

# The results of host suite NAME are the Linux test host's bit for bit (for the PLUGINs only, if given).
function(same_as_linux name)
    add_test(NAME ${name}.same_bits_as_linux COMMAND ${mexhost} same ${all_cases} ${work}/linux.results
        ${work}/${name}.results ${ARGN})
    set_tests_properties(${name}.same_bits_as_linux PROPERTIES FIXTURES_REQUIRED "cases;linux_results;${name}_results")
endfunction()
