# Checks that the numeric core (Utilities/Classifier/core/) and the host-free part of shared/ (the
# neighbour-moment kernel and the small headers that it and the cores share) include no host
# header: not the host's API (mex.h, matrix.h, Octave's headers, the project's declarations in
# shared/matlab_mex_api.h) and not the gateway frame, the one part compiled against a host. The
# unit tests, the benchmarks and the fuzzers build the core without a host, and every host builds
# it alike. Nothing in shared/ includes the core, which includes the kernel.
# Run as: cmake -DSOURCE_DIR=... -P check_core_host_free.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT DEFINED SOURCE_DIR)
    message(FATAL_ERROR "check_core_host_free.cmake needs -DSOURCE_DIR=...")
endif()
set(classifier ${SOURCE_DIR}/Utilities/Classifier)

# The frame and the host's declarations: the gateway files and the host API headers.
file(GLOB frame ${classifier}/shared/gateway_* ${classifier}/shared/host_api.h ${classifier}/shared/matlab_mex_api.h)
file(GLOB checked ${classifier}/core/* ${classifier}/shared/*)
list(REMOVE_ITEM checked ${frame})
set(host_headers mex.h matrix.h)
foreach(path ${frame})
    get_filename_component(name ${path} NAME)
    list(APPEND host_headers ${name})
endforeach()
list(LENGTH checked checked_count)
if(checked_count LESS 3 OR NOT frame)
    message(FATAL_ERROR "no core or no frame found under ${classifier}")
endif()

set(problems "")
foreach(file ${checked})
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${includes})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" header "${line}")
        get_filename_component(name "${header}" NAME)
        file(RELATIVE_PATH shown ${classifier} ${file})
        if(name IN_LIST host_headers OR header MATCHES "^octave/")
            string(APPEND problems "\n  ${shown}: ${line}")
        endif()
        # The cores include shared/, never the other way round: no loop between the folders.
        if(shown MATCHES "^shared/" AND header MATCHES "^core/")
            string(APPEND problems "\n  ${shown} includes the core: ${line}")
        endif()
    endforeach()
endforeach()
if(problems)
    message(FATAL_ERROR "The numeric core includes host headers, or shared/ the core:${problems}")
endif()
message(STATUS "${checked_count} core and kernel files, none includes a host header")
