# Results are fixed to the last bit. These options come after any flags a user adds (target
# options follow CMAKE_CXX_FLAGS on the command line), so no -ffast-math or FMA contraction can
# change a result; at link time they also keep the fast-math start-up file out of the plug-ins.
set(CLASSIFIER_EXACT_OPTIONS
    -ffp-contract=off -fno-fast-math -fno-unsafe-math-optimizations -fno-associative-math
    -fno-reciprocal-math -fno-finite-math-only -fsigned-zeros -ftrapping-math)

function(classifier_exact_arithmetic target)
    target_compile_options(${target} PRIVATE ${CLASSIFIER_EXACT_OPTIONS})
    target_link_options(${target} PRIVATE -fno-fast-math -fno-unsafe-math-optimizations)
endfunction()
