# Every case called many times, serially and from several threads: the reliability suite's
# program, built with the test host whose case reader and caller it shares, in every tree that
# has one (the ThreadSanitizer tree runs it too).
find_package(Threads REQUIRED)
add_executable(repeated_calls ${CMAKE_CURRENT_LIST_DIR}/repeated_calls.cpp ${CLASSIFIER_CASE_CALL_SOURCES})
target_include_directories(repeated_calls PRIVATE ${PROJECT_SOURCE_DIR}/host/testhost)
classifier_hold_standin_host(repeated_calls)
target_link_libraries(repeated_calls PRIVATE Threads::Threads)
classifier_exact_arithmetic(repeated_calls)
set_target_properties(repeated_calls PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CLASSIFIER_MATLAB_DIR})
