# The commands that write the user archives and check what they hold, shared by the dist target and
# the package tests (tests/package). cmake -P takes the -D options before the script, so a caller
# adds its own -D options and then -P and the script:
#   ${CLASSIFIER_ASSEMBLE} -DOUTPUT_DIR=... -P ${CLASSIFIER_ASSEMBLE_SCRIPT}
#   ${CLASSIFIER_CHECK_ARCHIVES} -DDIST_DIR=... -DPLUGIN_TABLE=... -P ${CLASSIFIER_CHECK_ARCHIVES_SCRIPT}
include(${CMAKE_CURRENT_LIST_DIR}/package_identity.cmake)

set(CLASSIFIER_ASSEMBLE ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DMATLAB_DIR=${CLASSIFIER_MATLAB_DIR}
    -DWINDOWS_MATLAB_DIR=${CLASSIFIER_WINDOWS_DIR}/matlab)
set(CLASSIFIER_ASSEMBLE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/assemble_dist.cmake)
set(CLASSIFIER_CHECK_ARCHIVES ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DPACKAGE=${CLASSIFIER_PACKAGE}
    -DMATLAB_DIR=${CLASSIFIER_MATLAB_DIR} -DWINDOWS_MATLAB_DIR=${CLASSIFIER_WINDOWS_DIR}/matlab
    -DCHECK_BINARIES=${PROJECT_SOURCE_DIR}/tests/check_binaries.sh)
set(CLASSIFIER_CHECK_ARCHIVES_SCRIPT ${PROJECT_SOURCE_DIR}/tests/package/check_archives.cmake)
