# Checks that the numeric core (Utilities/Classifier/core/) and the neighbour-moment kernel
# (shared/neighbour_class_moments.*) include no host header: not the host's API (mex.h, matrix.h,
# Octave's headers, the project's declarations in host/include) and not the gateway frame, the one
# part compiled against a host (every other file of shared/). The unit tests, the benchmarks and
# the fuzzers build the core without a host, and every host builds it alike.
# Run as: cmake -DSOURCE_DIR=... -P check_core_host_free.cmake
cmake_minimum_required(VERSION 3.20)
if(NOT DEFINED SOURCE_DIR)
    message(FATAL_ERROR "check_core_host_free.cmake needs -DSOURCE_DIR=...")
endif()
set(classifier ${SOURCE_DIR}/Utilities/Classifier)

file(GLOB checked ${classifier}/core/* ${classifier}/shared/neighbour_class_moments.*)
file(GLOB frame ${classifier}/shared/*)
list(REMOVE_ITEM frame ${checked})
file(GLOB host_declarations ${SOURCE_DIR}/host/include/*)
set(host_headers mex.h matrix.h)
foreach(path ${frame} ${host_declarations})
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
        if(name IN_LIST host_headers OR header MATCHES "^octave/")
            file(RELATIVE_PATH shown ${classifier} ${file})
            string(APPEND problems "\n  ${shown}: ${line}")
        endif()
    endforeach()
endforeach()
if(problems)
    message(FATAL_ERROR "The numeric core includes host headers:${problems}")
endif()
message(STATUS "${checked_count} core and kernel files, none includes a host header")
