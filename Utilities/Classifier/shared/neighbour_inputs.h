#pragma once

#include <cstdint>

#include "gateway_frame.h"
#include "neighbour_class_moments.h"

// How many reference samples a neighbour index may name: those with both a feature column in X
// and a label in y_s.
int32_t labelled_reference_count(const PluginSignature& plugin, const mxArray* const* prhs, int x_slot,
                                 int labels_slot);

// Ends the call when the tables met a neighbour entry that names no labelled reference sample.
void raise_if_bad_neighbour(const PluginSignature& plugin, int index_slot, NeighbourEntry entry, int32_t Num_Ref);
