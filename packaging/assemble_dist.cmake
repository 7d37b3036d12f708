# Writes the user archives into OUTPUT_DIR:
#   <package>.tar.gz          an Octave package for `pkg install`, built from source on install;
#   <package>-mexa64.zip      the MATLAB Linux plug-ins (from MATLAB_DIR) and the host-side files;
#   <package>-mexw64.zip      the MATLAB Windows plug-ins (from WINDOWS_MATLAB_DIR), likewise.
# Run as: cmake -DSOURCE_DIR=... -DOUTPUT_DIR=... -DMATLAB_DIR=... -DWINDOWS_MATLAB_DIR=... -P assemble_dist.cmake
cmake_minimum_required(VERSION 3.20)
foreach(var SOURCE_DIR OUTPUT_DIR MATLAB_DIR WINDOWS_MATLAB_DIR)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "assemble_dist.cmake needs -D${var}=...")
    endif()
endforeach()

set(PROJECT_SOURCE_DIR ${SOURCE_DIR})
include(${SOURCE_DIR}/packaging/package_identity.cmake)
include(${SOURCE_DIR}/cmake/PluginDefinition.cmake)

set(packaging ${SOURCE_DIR}/packaging)
set(stage ${OUTPUT_DIR}/stage)
file(REMOVE_RECURSE ${stage})

# The host-side files every archive carries: the functions on the user's path (all .m files beside
# the plug-ins but their help files, which go with the plug-ins, and the build script, which needs a
# source tree), the demo, the data.
file(GLOB host_functions ${CLASSIFIER_SOURCE_DIR}/*.m)
foreach(name ${CLASSIFIER_PLUGINS} build_plugins)
    list(REMOVE_ITEM host_functions ${CLASSIFIER_SOURCE_DIR}/${name}.m)
endforeach()
# The internal helpers (private/) and the model's class folder go along whole.
file(GLOB host_folders LIST_DIRECTORIES true ${CLASSIFIER_SOURCE_DIR}/private ${CLASSIFIER_SOURCE_DIR}/@*)
file(GLOB demo_files ${SOURCE_DIR}/demo/*.m)
file(GLOB data_files ${SOURCE_DIR}/data/*)

# Copies the host-side files into DIR as the source tree lays them out, the demo and the data in
# folders of their own: the demo finds the data beside its own folder. The plug-ins' definition
# goes into private/, where the batch plan reads which plug-ins the batch jobs call.
function(stage_host_files dir)
    file(COPY ${host_functions} ${host_folders} DESTINATION ${dir})
    file(COPY ${CLASSIFIER_PLUGIN_DEFINITION} DESTINATION ${dir}/private)
    foreach(part demo data)
        if(${part}_files)
            file(COPY ${${part}_files} DESTINATION ${dir}/${part})
        endif()
    endforeach()
endfunction()

# Fixed member times and order: the same files give the same archive (DESCRIPTION carries the day).
function(write_archive archive mode format dir)
    file(GLOB_RECURSE members RELATIVE ${stage} ${stage}/${dir}/*)
    list(SORT members)
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar ${mode} ${archive} --format=${format} "--mtime=2000-01-01 00:00:00 UTC"
                        ${members}
                    WORKING_DIRECTORY ${stage} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "could not write ${archive}")
    endif()
endfunction()

# The Octave package.
set(pkg ${stage}/${CLASSIFIER_PACKAGE})
set(PACKAGE_NAME ${CLASSIFIER_PACKAGE_NAME})
set(PACKAGE_VERSION ${CLASSIFIER_PACKAGE_VERSION})
string(TIMESTAMP PACKAGE_DATE "%Y-%m-%d" UTC)
configure_file(${packaging}/DESCRIPTION.in ${pkg}/DESCRIPTION @ONLY)
list(JOIN CLASSIFIER_PLUGINS "\n " PLUGIN_INDEX)
# The functions a user calls; the helpers they call are installed but not listed.
configure_file(${packaging}/INDEX.in ${pkg}/INDEX @ONLY)
# The licence at the root of the source tree, under the name Octave packages give it.
configure_file(${SOURCE_DIR}/LICENSE ${pkg}/COPYING COPYONLY)
# Each function file carries its own test blocks, where `test` finds them once installed.
stage_host_files(${pkg}/inst)
# The demo folder joins the path while the package is loaded.
file(COPY ${packaging}/PKG_ADD ${packaging}/PKG_DEL DESTINATION ${pkg}/inst)

# The sources as the source tree lays them out: each plug-in's entry, and the folders of the
# numeric core (core/) and of the gateway frame with the neighbour-moment kernel (shared/) whole.
set(plugin_entries ${CLASSIFIER_PLUGINS})
list(TRANSFORM plugin_entries PREPEND ${CLASSIFIER_SOURCE_DIR}/)
list(TRANSFORM plugin_entries APPEND .cpp)
file(COPY ${plugin_entries} ${CLASSIFIER_SOURCE_DIR}/core ${CLASSIFIER_SOURCE_DIR}/shared ${packaging}/src/Makefile
     ${CLASSIFIER_EXPORTS_DIR}/octave.map DESTINATION ${pkg}/src)
classifier_write_make_definition(${pkg}/src/plugins.mk)
# Each plug-in's help file, with its test blocks.
foreach(name ${CLASSIFIER_PLUGINS})
    file(COPY ${CLASSIFIER_SOURCE_DIR}/${name}.m DESTINATION ${pkg}/src/help)
endforeach()
write_archive(${OUTPUT_DIR}/${CLASSIFIER_PACKAGE}.tar.gz czf gnutar ${CLASSIFIER_PACKAGE})

# One zip per MATLAB platform: the plug-ins with their help files beside them, the host-side files
# and how to put the folder on the path. Only the plug-ins: the stand-in host libraries stay behind.
function(matlab_zip suffix platform_name plugin_dir)
    set(dir ${CLASSIFIER_PACKAGE}-${suffix})
    foreach(name ${CLASSIFIER_PLUGINS})
        if(NOT EXISTS ${plugin_dir}/${name}.${suffix})
            message(FATAL_ERROR "${plugin_dir}/${name}.${suffix} is not built")
        endif()
        file(COPY ${plugin_dir}/${name}.${suffix} ${CLASSIFIER_SOURCE_DIR}/${name}.m DESTINATION ${stage}/${dir})
    endforeach()
    stage_host_files(${stage}/${dir})
    configure_file(${SOURCE_DIR}/LICENSE ${stage}/${dir}/COPYING COPYONLY)
    set(PLUGIN_SUFFIX ${suffix})
    set(PLATFORM_NAME ${platform_name})
    configure_file(${packaging}/INSTALL-matlab.txt.in ${stage}/${dir}/INSTALL.txt @ONLY)
    write_archive(${OUTPUT_DIR}/${dir}.zip cf zip ${dir})
endfunction()
matlab_zip(mexa64 "Linux x86-64" ${MATLAB_DIR})
matlab_zip(mexw64 "Windows x86-64" ${WINDOWS_MATLAB_DIR})

file(REMOVE_RECURSE ${stage})
message(STATUS "Wrote ${OUTPUT_DIR}/${CLASSIFIER_PACKAGE}.tar.gz, ${CLASSIFIER_PACKAGE}-mexa64.zip, ${CLASSIFIER_PACKAGE}-mexw64.zip")
