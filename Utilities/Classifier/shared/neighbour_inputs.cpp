/*
 * Computes the highest neighbour index that has both a feature column and a label, and reports an
 * entry outside that range as an error with 1-based positions.
 */
#include "neighbour_inputs.h"

int32_t labelled_reference_count(const PluginSignature& plugin, const mxArray* const* prhs, int x_slot,
                                 int labels_slot)
{
    const int32_t samples = input_columns(plugin, prhs, x_slot);
    const int64_t labels = input_elements(prhs[labels_slot]);
    // Labels beyond the last column are ignored: 8 labels for 6 columns give 6.
    return labels < samples ? static_cast<int32_t>(labels) : samples;
}

void raise_if_bad_neighbour(const PluginSignature& plugin, int index_slot, NeighbourEntry entry, int32_t Num_Ref)
{
    if (entry.row == kAllNeighboursValid)
        return;
    raise_error(plugin, "badIndex",
                "Input %d (%s) entry (%d, %d) is not a neighbour index; indices must lie in 1 to %d, the labelled "
                "reference samples.",
                index_slot + 1, plugin.input_names[index_slot], entry.row + 1, entry.column + 1, Num_Ref);
}
