# Results are fixed to the last bit. The options (cmake/plugins.json) come after any flags a user
# adds (target options follow CMAKE_CXX_FLAGS on the command line).
include(${CMAKE_CURRENT_LIST_DIR}/PluginDefinition.cmake)

function(classifier_exact_arithmetic target)
    target_compile_options(${target} PRIVATE ${CLASSIFIER_EXACT_COMPILE_OPTIONS})
    target_link_options(${target} PRIVATE ${CLASSIFIER_EXACT_LINK_OPTIONS})
endfunction()
