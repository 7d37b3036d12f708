# The other trees of the one build: the same project configured again for Windows (MinGW-w64), for
# the sanitizers, and with the flags an eager user might add. Each rebuilds with the main tree.
include(ExternalProject)

set(CLASSIFIER_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
set(CLASSIFIER_SANITIZE_DIR ${CMAKE_BINARY_DIR}/sanitize)
set(CLASSIFIER_USERFLAGS_DIR ${CMAKE_BINARY_DIR}/userflags)
set(CLASSIFIER_USER_FLAGS "-O3 -march=native -ffast-math -ffp-contract=fast")

function(classifier_sub_build name binary_dir)
    ExternalProject_Add(${name}
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${binary_dir}
        CMAKE_CACHE_ARGS -DCLASSIFIER_FULL:BOOL=OFF ${ARGN}
        INSTALL_COMMAND ""
        BUILD_ALWAYS ON)
endfunction()

classifier_sub_build(windows_build ${CLASSIFIER_WINDOWS_DIR}
    -DCMAKE_TOOLCHAIN_FILE:FILEPATH=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
    -DCMAKE_BUILD_TYPE:STRING=Release)
classifier_sub_build(sanitize_build ${CLASSIFIER_SANITIZE_DIR}
    -DCLASSIFIER_SANITIZE:STRING=address,undefined -DCLASSIFIER_OCTAVE:BOOL=OFF
    -DCMAKE_BUILD_TYPE:STRING=RelWithDebInfo)
classifier_sub_build(userflags_build ${CLASSIFIER_USERFLAGS_DIR}
    -DCMAKE_CXX_FLAGS:STRING=${CLASSIFIER_USER_FLAGS} -DCLASSIFIER_UNIT_TESTS:BOOL=OFF
    -DCMAKE_BUILD_TYPE:STRING=Release)
