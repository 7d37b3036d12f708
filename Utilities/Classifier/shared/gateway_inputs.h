#pragma once

// Gateway-frame checks that the plug-ins reading neighbour lists (ClassMoments, RivalMoments) share.

#include <cstdint>

#include "gateway_frame.h"
#include "neighbour_class_moments.h"

// The reference samples that a neighbour index may name: those with both a feature column in X
// and a label in y_s, indices 1 .. count. The slots and sizes they come from name the input at
// fault when there are none.
struct LabelledReferences {
    int x_slot;
    int labels_slot;
    int32_t samples; // columns of X
    int64_t labels;  // elements of y_s
    int32_t count;   // the smaller of the two
};

LabelledReferences labelled_references(const PluginSignature& plugin, const mxArray* const* prhs, int x_slot,
                                       int labels_slot);

// Ends the call when the tables met a neighbour entry that names no labelled reference sample.
void raise_if_bad_neighbour(const PluginSignature& plugin, int index_slot, NeighbourEntry entry,
                            const LabelledReferences& references);
