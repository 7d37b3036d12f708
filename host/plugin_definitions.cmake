# classifier_write_plugin_definitions(FILE) writes the plain data of the test host's plug-in table
# (host/testhost/plugin_table.cpp), as cmake/plugins.json gives it, for that file to include:
#   defined_plugins      the plug-ins' names, for the check at compile time that the code rows of
#                        plugin_table.cpp name the same plug-ins;
#   plugin_definitions   one PluginDefinition per plug-in, in the definition's order, its inputs
#                        numbered from 0 as the C++ code counts them (the definition numbers them
#                        from 1, as a call does).
# Only a changed definition rewrites the file, so that only then does the test host compile again.
include_guard(GLOBAL)

# A list of the definition's input positions of plug-in K as 0-based slots joined for an
# initializer; a position that is not one of the plug-in's inputs ends the configuration.
function(classifier_input_slots out k member num_inputs name)
    classifier_definition_words(positions "" plugins ${k} ${member})
    set(slots "")
    foreach(position ${positions})
        if(NOT position MATCHES "^[0-9]+$" OR position LESS 1 OR position GREATER num_inputs)
            message(FATAL_ERROR "${CLASSIFIER_PLUGIN_DEFINITION}: ${name}'s ${member} names ${position}, "
                                "which is not one of its ${num_inputs} inputs (numbered from 1)")
        endif()
        math(EXPR slot "${position} - 1")
        list(APPEND slots ${slot})
    endforeach()
    list(JOIN slots ", " slots)
    set(${out} "{${slots}}" PARENT_SCOPE)
endfunction()

function(classifier_write_plugin_definitions file)
    set(rows "")
    set(names "")
    set(k 0)
    foreach(name ${CLASSIFIER_PLUGINS})
        foreach(member outputs required_outputs inputs required_inputs)
            string(JSON ${member} GET "${CLASSIFIER_DEFINITION_TEXT}" plugins ${k} ${member})
            if(NOT ${member} MATCHES "^[0-9]+$")
                message(FATAL_ERROR "${CLASSIFIER_PLUGIN_DEFINITION}: ${name}'s ${member} is ${${member}}, not a count")
            endif()
        endforeach()
        if(required_outputs GREATER outputs)
            message(FATAL_ERROR "${CLASSIFIER_PLUGIN_DEFINITION}: ${name} requires more outputs than it has")
        endif()
        if(required_inputs GREATER inputs)
            message(FATAL_ERROR "${CLASSIFIER_PLUGIN_DEFINITION}: ${name} requires more inputs than it has")
        endif()
        classifier_input_slots(count_slots ${k} count_inputs ${inputs} ${name})
        classifier_input_slots(truncated_slots ${k} truncated_inputs ${inputs} ${name})
        classifier_definition_words(functions "" plugins ${k} math_functions)
        list(TRANSFORM functions PREPEND "\"")
        list(TRANSFORM functions APPEND "\"")
        list(JOIN functions ", " functions)
        string(APPEND rows "    {\"${name}\", ${outputs}, ${required_outputs}, ${inputs}, ${required_inputs}, ${count_slots}, "
                           "${truncated_slots}, {${functions}}},\n")
        list(APPEND names "\"${name}\"")
        math(EXPR k "${k} + 1")
    endforeach()
    list(JOIN names ", " names)
    file(CONFIGURE OUTPUT ${file} @ONLY CONTENT
         "// Written from cmake/plugins.json when the tree was configured (host/plugin_definitions.cmake).
constexpr std::string_view defined_plugins[] = {${names}};

// name, outputs, required outputs, inputs, required inputs, count slots, truncated slots, math functions
const PluginDefinition plugin_definitions[] = {
${rows}};
")
endfunction()
