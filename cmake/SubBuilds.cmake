# The other trees of the one build, each this same project configured again and rebuilt with the
# full tree: for Windows (MinGW-w64), for the sanitizers, with the flags an eager user might add,
# with Clang for the fuzzers, and under ThreadSanitizer for the concurrent calls.
include(ExternalProject)

set(CLASSIFIER_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
set(CLASSIFIER_SANITIZE_DIR ${CMAKE_BINARY_DIR}/sanitize)
set(CLASSIFIER_USERFLAGS_DIR ${CMAKE_BINARY_DIR}/userflags)
set(CLASSIFIER_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz-build)
set(CLASSIFIER_THREADS_DIR ${CMAKE_BINARY_DIR}/threads)
set(CLASSIFIER_USER_FLAGS "-O3 -march=native -ffast-math -ffp-contract=fast")

# A sub-build starts from the light tree: only the options given are on.
function(classifier_sub_build name binary_dir)
    ExternalProject_Add(${name}
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${binary_dir}
        CMAKE_CACHE_ARGS -DCLASSIFIER_FULL:BOOL=OFF -DCLASSIFIER_MATLAB:BOOL=ON ${ARGN}
        INSTALL_COMMAND ""
        BUILD_ALWAYS ON)
endfunction()

classifier_sub_build(windows_build ${CLASSIFIER_WINDOWS_DIR}
    -DCMAKE_TOOLCHAIN_FILE:FILEPATH=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
    -DCMAKE_BUILD_TYPE:STRING=Release)
classifier_sub_build(sanitize_build ${CLASSIFIER_SANITIZE_DIR}
    -DCLASSIFIER_SANITIZE:STRING=address,undefined -DCLASSIFIER_OCTAVE:BOOL=OFF
    -DCLASSIFIER_UNIT_TESTS:BOOL=ON -DCMAKE_BUILD_TYPE:STRING=RelWithDebInfo)
classifier_sub_build(userflags_build ${CLASSIFIER_USERFLAGS_DIR}
    -DCMAKE_CXX_FLAGS:STRING=${CLASSIFIER_USER_FLAGS} -DCMAKE_BUILD_TYPE:STRING=Release)
find_program(CLANGXX clang++ REQUIRED)
classifier_sub_build(fuzz_build ${CLASSIFIER_FUZZ_DIR}
    -DCMAKE_CXX_COMPILER:FILEPATH=${CLANGXX} -DCLASSIFIER_FUZZERS:BOOL=ON -DCLASSIFIER_OCTAVE:BOOL=OFF
    -DCMAKE_BUILD_TYPE:STRING=RelWithDebInfo)
classifier_sub_build(threads_build ${CLASSIFIER_THREADS_DIR}
    -DCLASSIFIER_SANITIZE:STRING=thread -DCLASSIFIER_OCTAVE:BOOL=OFF -DCMAKE_BUILD_TYPE:STRING=RelWithDebInfo)
