/*
 * Settles which reference samples a neighbour index may name and turns a bad entry met by a table
 * builder into an error. The first function packs the input sizes and slots into one struct; the
 * second reads them to decide which input to blame, X or the labels when one is empty, and
 * otherwise the index itself.
 */
#include "gateway_inputs.h"

LabelledReferences labelled_references(const PluginSignature& plugin, const mxArray* const* prhs, int x_slot,
                                       int labels_slot)
{
    const int32_t samples = input_columns(plugin, prhs, x_slot);
    const int64_t labels = input_elements(prhs[labels_slot]);
    // The narrowing is taken only when labels is below samples, so it fits: 3 labels for 5 columns
    // give 3, while 7 labels give 5.
    const int32_t count = labels < samples ? static_cast<int32_t>(labels) : samples;
    return LabelledReferences{x_slot, labels_slot, samples, labels, count};
}

void raise_if_bad_neighbour(const PluginSignature& plugin, int index_slot, NeighbourEntry entry,
                            const LabelledReferences& references)
{
    if (entry.row == kAllNeighboursValid)
        return;
    const char* const* names = plugin.input_names;
    // Without any reference sample no index is valid: the input that holds none is at fault.
    if (references.samples == 0)
        raise_error(plugin, "noReferences",
                    "Input %d (%s) has no columns, so entry (%d, %d) of input %d (%s) names no reference sample.",
                    references.x_slot + 1, names[references.x_slot], entry.row + 1, entry.column + 1,
                    index_slot + 1, names[index_slot]);
    // Tested after the columns of X, so when both are empty the message names X.
    if (references.labels == 0)
        raise_error(plugin, "noReferences",
                    "Input %d (%s) is empty, so entry (%d, %d) of input %d (%s) names no labelled reference sample.",
                    references.labels_slot + 1, names[references.labels_slot], entry.row + 1, entry.column + 1,
                    index_slot + 1, names[index_slot]);
    raise_error(plugin, "badIndex",
                "Input %d (%s) entry (%d, %d) is not a neighbour index; indices must lie in 1 to %d, the labelled "
                "reference samples.",
                index_slot + 1, names[index_slot], entry.row + 1, entry.column + 1, references.count);
}
