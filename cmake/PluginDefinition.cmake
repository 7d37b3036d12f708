# Reads cmake/plugins.json, the one definition of every plug-in, into what the build needs of it:
#   CLASSIFIER_PLUGINS                   the plug-ins, in the file's order
#   CLASSIFIER_<NAME>_CORE_SOURCES       a plug-in's numeric-core sources (full paths)
#   CLASSIFIER_CORE_SOURCES              every plug-in's, each once
#   CLASSIFIER_FRAME_SOURCES             the gateway frame's
#   CLASSIFIER_CXX_STANDARD, CLASSIFIER_EXACT_COMPILE_OPTIONS, CLASSIFIER_EXACT_LINK_OPTIONS
#   CLASSIFIER_<HOST>_COMPILE_OPTIONS, CLASSIFIER_<HOST>_LINK_OPTIONS   (octave, mexa64, mexw64)
# and offers classifier_write_make_definition, the same definition in make's syntax for the Octave
# package's Makefile. Works in a configured project and in a cmake -P script that sets
# PROJECT_SOURCE_DIR. A missing entry ends the configuration with CMake's message naming it. The
# rest of each plug-in's entry is what the test host's table (host/plugin_definitions.cmake) and the
# batch plan (at run time) read.
include_guard(GLOBAL)

set(CLASSIFIER_SOURCE_DIR ${PROJECT_SOURCE_DIR}/Utilities/Classifier)
set(CLASSIFIER_EXPORTS_DIR ${PROJECT_SOURCE_DIR}/cmake/exports)
set(CLASSIFIER_PLUGIN_DEFINITION ${PROJECT_SOURCE_DIR}/cmake/plugins.json)
# An edited definition configures the tree again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CLASSIFIER_PLUGIN_DEFINITION})
file(READ ${CLASSIFIER_PLUGIN_DEFINITION} CLASSIFIER_DEFINITION_TEXT)

# The strings of the definition's array at the member path given after OUT, with EXPORTS_DIR in
# place of $(EXPORTS).
function(classifier_definition_words out exports_dir)
    string(JSON length LENGTH "${CLASSIFIER_DEFINITION_TEXT}" ${ARGN})
    set(words "")
    if(length GREATER 0)
        math(EXPR last "${length} - 1")
        foreach(k RANGE ${last})
            string(JSON word GET "${CLASSIFIER_DEFINITION_TEXT}" ${ARGN} ${k})
            string(REPLACE "$(EXPORTS)" "${exports_dir}" word "${word}")
            list(APPEND words "${word}")
        endforeach()
    endif()
    set(${out} ${words} PARENT_SCOPE)
endfunction()

# The member names of the definition's object at the member path given after OUT, in order.
function(classifier_definition_members out)
    string(JSON length LENGTH "${CLASSIFIER_DEFINITION_TEXT}" ${ARGN})
    math(EXPR last "${length} - 1")
    set(members "")
    foreach(k RANGE ${last})
        string(JSON member MEMBER "${CLASSIFIER_DEFINITION_TEXT}" ${ARGN} ${k})
        list(APPEND members ${member})
    endforeach()
    set(${out} ${members} PARENT_SCOPE)
endfunction()

string(JSON plugin_count LENGTH "${CLASSIFIER_DEFINITION_TEXT}" plugins)
if(plugin_count EQUAL 0)
    message(FATAL_ERROR "${CLASSIFIER_PLUGIN_DEFINITION} names no plug-in")
endif()
math(EXPR last_plugin "${plugin_count} - 1")
set(CLASSIFIER_PLUGINS "")
set(CLASSIFIER_CORE_SOURCES "")
foreach(k RANGE ${last_plugin})
    string(JSON name GET "${CLASSIFIER_DEFINITION_TEXT}" plugins ${k} name)
    list(APPEND CLASSIFIER_PLUGINS ${name})
    # Every entry has the first one's members, so that jsondecode gives build_plugins and the batch
    # plan one struct array (CMake's parser lists members sorted, so the order, which jsondecode
    # needs too, is checked by the test blocks of batch_job_plugins); batch_job is true or false.
    classifier_definition_members(members plugins ${k})
    if(k EQUAL 0)
        set(first_members ${members})
    elseif(NOT members STREQUAL first_members)
        message(FATAL_ERROR "${CLASSIFIER_PLUGIN_DEFINITION}: ${name} has the members ${members}, "
                            "not those of the first plug-in, ${first_members}")
    endif()
    string(JSON batch_job_type TYPE "${CLASSIFIER_DEFINITION_TEXT}" plugins ${k} batch_job)
    if(NOT batch_job_type STREQUAL "BOOLEAN")
        message(FATAL_ERROR "${CLASSIFIER_PLUGIN_DEFINITION}: ${name}'s batch_job is not true or false")
    endif()
    classifier_definition_words(sources "" plugins ${k} core)
    list(TRANSFORM sources PREPEND ${CLASSIFIER_SOURCE_DIR}/)
    set(CLASSIFIER_${name}_CORE_SOURCES ${sources})
    list(APPEND CLASSIFIER_CORE_SOURCES ${sources})
endforeach()
list(REMOVE_DUPLICATES CLASSIFIER_CORE_SOURCES)
classifier_definition_words(CLASSIFIER_FRAME_SOURCES "" frame)
list(TRANSFORM CLASSIFIER_FRAME_SOURCES PREPEND ${CLASSIFIER_SOURCE_DIR}/)
string(JSON CLASSIFIER_CXX_STANDARD GET "${CLASSIFIER_DEFINITION_TEXT}" cxx_standard)
classifier_definition_words(CLASSIFIER_EXACT_COMPILE_OPTIONS "" exact_compile)
classifier_definition_words(CLASSIFIER_EXACT_LINK_OPTIONS "" exact_link)
foreach(host octave mexa64 mexw64)
    classifier_definition_words(CLASSIFIER_${host}_COMPILE_OPTIONS ${CLASSIFIER_EXPORTS_DIR} hosts ${host} compile)
    classifier_definition_words(CLASSIFIER_${host}_LINK_OPTIONS ${CLASSIFIER_EXPORTS_DIR} hosts ${host} link)
endforeach()

# Writes FILE: what the Octave package's Makefile needs of the definition, as make variables
# (plugins, plugin.NAME, frame, cxx_standard, exact_compile, exact_link, compile.octave and
# link.octave), source paths as the definition gives them and $(EXPORTS) left for the Makefile.
function(classifier_write_make_definition file)
    string(JOIN " " text "plugins =" ${CLASSIFIER_PLUGINS})
    set(text "# Written from cmake/plugins.json when the package was assembled.\n${text}\n")
    set(lines "")
    set(k 0)
    foreach(name ${CLASSIFIER_PLUGINS})
        list(APPEND lines "plugin.${name}|plugins|${k}|core")
        math(EXPR k "${k} + 1")
    endforeach()
    list(APPEND lines "frame|frame" "exact_compile|exact_compile" "exact_link|exact_link"
        "compile.octave|hosts|octave|compile" "link.octave|hosts|octave|link")
    foreach(line ${lines})
        string(REPLACE "|" ";" line "${line}")
        list(POP_FRONT line variable)
        classifier_definition_words(words "$(EXPORTS)" ${line})
        string(JOIN " " line "${variable} =" ${words})
        string(APPEND text "${line}\n")
    endforeach()
    string(APPEND text "cxx_standard = ${CLASSIFIER_CXX_STANDARD}\n")
    file(WRITE ${file} "${text}")
endfunction()
