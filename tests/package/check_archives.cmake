# Checks what the archives in DIST_DIR hold: the Octave package has its layout, and each MATLAB zip
# carries that platform's plug-ins (those of cmake/plugins.json under SOURCE_DIR), byte for byte as
# built, beside their help files, with no other binary (the stand-in host libraries and the test
# host stay behind). The plug-ins as unpacked then go through the binding checks of the build
# trees (CHECK_BINARIES, with the test host's plug-in table PLUGIN_TABLE). The archives are unpacked into UNPACK_DIR (default: DIST_DIR/unpacked).
cmake_minimum_required(VERSION 3.20)
set(PROJECT_SOURCE_DIR ${SOURCE_DIR})
include(${SOURCE_DIR}/cmake/PluginDefinition.cmake)
if(NOT DEFINED UNPACK_DIR)
    set(UNPACK_DIR ${DIST_DIR}/unpacked)
endif()
set(unpacked ${UNPACK_DIR})
file(REMOVE_RECURSE ${unpacked})
file(MAKE_DIRECTORY ${unpacked})
set(problems "")

function(unpack archive)
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${DIST_DIR}/${archive} WORKING_DIRECTORY ${unpacked}
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cannot unpack ${archive}")
    endif()
endfunction()

function(require path)
    if(NOT EXISTS ${unpacked}/${path})
        set(problems "${problems}\n  missing ${path}" PARENT_SCOPE)
    endif()
endfunction()

# Every archive's COPYING is the licence at the root of the source tree.
function(require_licence dir)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE_DIR}/LICENSE ${unpacked}/${dir}/COPYING
                    RESULT_VARIABLE differs)
    if(differs)
        set(problems "${problems}\n  ${dir}/COPYING is not the source tree's LICENSE" PARENT_SCOPE)
    endif()
endfunction()

# The functions each archive puts on the user's path beside the plug-ins' help files: those a user
# calls; the jobs that workers and cluster servers call by name, the round the servers call and
# the function that sends its text from beside it; and what the help files call from the plug-in
# folder, which is outside the package's function folder; and the table of the fit's feature
# stages, which the model's display (a class method, outside private/'s reach) reads. Every other
# function is an internal helper in private/.
set(user_functions local_gaussian_classify local_gaussian_fit local_gaussian_predict
    local_gaussian_crossval nearest_neighbour_lists read_labelled_csv standardize_features
    default_thread_count)
set(public_functions ${user_functions} classify_query_batch leave_one_out_counts shard_candidates run_batches_on_cluster
    serve_cluster_round report_missing_plugin feature_stages)
file(GLOB source_helpers RELATIVE ${CLASSIFIER_SOURCE_DIR}/private ${CLASSIFIER_SOURCE_DIR}/private/*.m)
list(SORT source_helpers)

# DIR holds on its top level exactly the .m files EXPECTED (names without .m), and in private/ the
# source tree's helpers, every one.
function(require_function_layout dir expected)
    file(GLOB top RELATIVE ${unpacked}/${dir} ${unpacked}/${dir}/*.m)
    list(TRANSFORM expected APPEND .m)
    list(SORT top)
    list(SORT expected)
    if(NOT top STREQUAL expected)
        set(problems "${problems}\n  ${dir} puts on the path ${top}, not ${expected}" PARENT_SCOPE)
    endif()
    file(GLOB helpers RELATIVE ${unpacked}/${dir}/private ${unpacked}/${dir}/private/*.m)
    list(SORT helpers)
    if(NOT source_helpers OR NOT helpers STREQUAL source_helpers)
        set(problems "${problems}\n  ${dir}/private holds ${helpers}, not ${source_helpers}" PARENT_SCOPE)
    endif()
endfunction()

# DIR/private holds the plug-ins' definition as the source tree does, for the batch plan.
function(require_definition dir)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${CLASSIFIER_PLUGIN_DEFINITION}
                        ${unpacked}/${dir}/private/plugins.json RESULT_VARIABLE differs)
    if(differs)
        set(problems "${problems}\n  ${dir}/private/plugins.json is missing or not cmake/plugins.json" PARENT_SCOPE)
    endif()
endfunction()

unpack(${PACKAGE}.tar.gz)
require_function_layout(${PACKAGE}/inst "${public_functions}")
require_definition(${PACKAGE}/inst)
foreach(path DESCRIPTION COPYING INDEX inst/PKG_ADD inst/@local_gaussian_model/local_gaussian_model.m src/Makefile
             src/plugins.mk src/octave.map)
    require(${PACKAGE}/${path})
endforeach()
foreach(plugin ${CLASSIFIER_PLUGINS})
    require(${PACKAGE}/src/${plugin}.cpp)
    require(${PACKAGE}/src/help/${plugin}.m)
endforeach()
# The core and the frame folders as the source tree holds them, every file.
foreach(folder core shared)
    file(GLOB_RECURSE source_files RELATIVE ${CLASSIFIER_SOURCE_DIR}/${folder} ${CLASSIFIER_SOURCE_DIR}/${folder}/*)
    file(GLOB_RECURSE packed_files RELATIVE ${unpacked}/${PACKAGE}/src/${folder} ${unpacked}/${PACKAGE}/src/${folder}/*)
    list(SORT source_files)
    list(SORT packed_files)
    if(NOT source_files OR NOT packed_files STREQUAL source_files)
        set(problems "${problems}\n  src/${folder} holds ${packed_files}, not ${source_files}")
    endif()
endforeach()
require_licence(${PACKAGE})
# Every function that INDEX lists (the lines that start with a space) is in the package.
file(STRINGS ${unpacked}/${PACKAGE}/INDEX listed REGEX "^ ")
foreach(name ${listed})
    string(STRIP "${name}" name)
    if(NOT EXISTS ${unpacked}/${PACKAGE}/inst/${name}.m AND NOT EXISTS ${unpacked}/${PACKAGE}/inst/demo/${name}.m
       AND NOT EXISTS ${unpacked}/${PACKAGE}/src/help/${name}.m)
        set(problems "${problems}\n  INDEX lists ${name}, which the package does not hold")
    endif()
endforeach()
# Every function a user calls is listed; the others on the path serve the package itself.
string(REPLACE " " "" listed "${listed}")
foreach(name ${user_functions})
    if(NOT name IN_LIST listed)
        set(problems "${problems}\n  INDEX does not list ${name}")
    endif()
endforeach()
file(STRINGS ${unpacked}/${PACKAGE}/DESCRIPTION license REGEX "^License:")
if(NOT license STREQUAL "License: BSD-3-Clause")
    set(problems "${problems}\n  DESCRIPTION has '${license}'")
endif()

foreach(platform "mexa64;${MATLAB_DIR}" "mexw64;${WINDOWS_MATLAB_DIR}")
    list(GET platform 0 suffix)
    list(GET platform 1 built)
    set(dir ${PACKAGE}-${suffix})
    unpack(${dir}.zip)
    set(expected_binaries "")
    foreach(path INSTALL.txt COPYING @local_gaussian_model/local_gaussian_model.m)
        require(${dir}/${path})
    endforeach()
    require_licence(${dir})
    require_function_layout(${dir} "${public_functions};${CLASSIFIER_PLUGINS}")
    require_definition(${dir})
    foreach(plugin ${CLASSIFIER_PLUGINS})
        require(${dir}/${plugin}.m)
        list(APPEND expected_binaries ${plugin}.${suffix})
        execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${built}/${plugin}.${suffix}
                            ${unpacked}/${dir}/${plugin}.${suffix} RESULT_VARIABLE differs)
        if(differs)
            set(problems "${problems}\n  ${dir}.zip: ${plugin}.${suffix} is not the built plug-in")
        endif()
    endforeach()
    file(GLOB_RECURSE binaries RELATIVE ${unpacked}/${dir} ${unpacked}/${dir}/*.mex* ${unpacked}/${dir}/*.so*
         ${unpacked}/${dir}/*.dll ${unpacked}/${dir}/*.exe ${unpacked}/${dir}/mexhost)
    list(SORT binaries)
    list(SORT expected_binaries)
    if(NOT binaries STREQUAL expected_binaries)
        set(problems "${problems}\n  ${dir}.zip holds the binaries ${binaries}")
    endif()
endforeach()

execute_process(COMMAND bash ${CHECK_BINARIES} ${PLUGIN_TABLE} "" ${unpacked}/${PACKAGE}-mexa64 ${unpacked}/${PACKAGE}-mexw64
                RESULT_VARIABLE failed OUTPUT_VARIABLE report ERROR_VARIABLE report)
if(failed)
    set(problems "${problems}\n  the archived plug-ins fail the binding checks:\n${report}")
endif()

if(problems)
    message(FATAL_ERROR "The archives are not as they should be:${problems}")
endif()
message(STATUS "The Octave package and both MATLAB zips hold what they should")
