# One function per host binding; each plug-in is built from the same sources for every host, as
# cmake/plugins.json lists them.
include(${CMAKE_CURRENT_LIST_DIR}/PluginDefinition.cmake)

# The numeric core of every plug-in: plain C++, no host. A static library for the unit tests, the
# fuzzers and the benchmarks; each plug-in compiles the core sources it lists.
function(classifier_add_numeric_core)
    add_library(classifier_numeric STATIC ${CLASSIFIER_CORE_SOURCES})
    target_include_directories(classifier_numeric PUBLIC ${CLASSIFIER_SOURCE_DIR})
    set_target_properties(classifier_numeric PROPERTIES POSITION_INDEPENDENT_CODE ON)
    classifier_exact_arithmetic(classifier_numeric)
endfunction()

# The gateway frame, compiled against one host's declarations.
function(classifier_add_frame host)
    add_library(classifier_frame_${host} STATIC ${CLASSIFIER_FRAME_SOURCES})
    target_include_directories(classifier_frame_${host} PUBLIC ${CLASSIFIER_SOURCE_DIR})
    set_target_properties(classifier_frame_${host} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    classifier_exact_arithmetic(classifier_frame_${host})
    target_compile_options(classifier_frame_${host} PUBLIC ${CLASSIFIER_${host}_COMPILE_OPTIONS})
    # The MATLAB builds take the project's declarations beside the frame (shared/matlab_mex_api.h).
    if(host STREQUAL "octave")
        target_include_directories(classifier_frame_${host} SYSTEM PUBLIC ${OCTAVE_INCLUDE_DIR})
    endif()
endfunction()

# Plug-in NAME for HOST (octave, mexa64, mexw64), written to OUTPUT_DIR with the help file beside it.
function(classifier_add_plugin name host output_dir)
    set(target ${name}_${host})
    add_library(${target} MODULE ${CLASSIFIER_SOURCE_DIR}/${name}.cpp ${CLASSIFIER_${name}_CORE_SOURCES})
    target_link_libraries(${target} PRIVATE classifier_frame_${host})
    classifier_exact_arithmetic(${target})
    target_link_options(${target} PRIVATE ${CLASSIFIER_${host}_LINK_OPTIONS})
    # No run path: a shipped plug-in must not name a folder of this machine. The host process
    # already holds the libraries a plug-in needs when it loads one.
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME ${name} PREFIX "" SUFFIX ".${host}" LIBRARY_OUTPUT_DIRECTORY ${output_dir}
        RUNTIME_OUTPUT_DIRECTORY ${output_dir} SKIP_BUILD_RPATH ON)
    if(host STREQUAL "octave")
        set_target_properties(${target} PROPERTIES SUFFIX ".mex")
    else()
        target_link_libraries(${target} PRIVATE mx mex)
    endif()
    # A rule of its own, so that an edited help file is copied even when the plug-in is not relinked.
    add_custom_command(OUTPUT ${output_dir}/${name}.m
        COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CLASSIFIER_SOURCE_DIR}/${name}.m ${output_dir}/${name}.m
        DEPENDS ${CLASSIFIER_SOURCE_DIR}/${name}.m)
    set_source_files_properties(${output_dir}/${name}.m PROPERTIES HEADER_FILE_ONLY TRUE)
    target_sources(${target} PRIVATE ${output_dir}/${name}.m)
endfunction()
