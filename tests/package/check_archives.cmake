# Checks what the archives in DIST_DIR hold: the Octave package has its layout, and each MATLAB zip
# carries that platform's plug-ins (those of cmake/plugins.json under SOURCE_DIR), byte for byte as
# built, beside their help files, with no other binary (the stand-in host libraries and the test
# host stay behind). The plug-ins as unpacked then go through the binding checks of the build
# trees (CHECK_BINARIES, with the test host's plug-in table PLUGIN_TABLE). The archives are unpacked into UNPACK_DIR (default: DIST_DIR/unpacked).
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

unpack(${PACKAGE}.tar.gz)
# The help files call report_missing_plugin when their plug-in is not reached.
foreach(path DESCRIPTION COPYING INDEX inst/PKG_ADD inst/report_missing_plugin.m
             inst/@local_gaussian_model/local_gaussian_model.m src/Makefile
             src/plugins.mk src/octave.map src/shared/gateway_frame.cpp)
    require(${PACKAGE}/${path})
endforeach()
foreach(plugin ${CLASSIFIER_PLUGINS})
    require(${PACKAGE}/src/help/${plugin}.m)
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
    foreach(path INSTALL.txt COPYING report_missing_plugin.m @local_gaussian_model/local_gaussian_model.m)
        require(${dir}/${path})
    endforeach()
    require_licence(${dir})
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
