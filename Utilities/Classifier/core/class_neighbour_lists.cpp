#include "class_neighbour_lists.h"

#include <algorithm>
#include <atomic>
#include <immintrin.h>
#include <limits>

#include "shared/cache_prefetch.h"
#include "shared/class_label.h"
#include "worker_threads.h"
#include "workspace_carving.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct Candidate {
    double distance;
    int32_t column;
};

// The full list's order: distance, then column. An object rather than a function, so that the
// heap and sort algorithms inline it.
struct Nearer {
    bool operator()(const Candidate& a, const Candidate& b) const
    {
        return a.distance < b.distance || (a.distance == b.distance && a.column < b.column);
    }
};
constexpr Nearer nearer{};

// The first `count` candidates sorted in the full list's order, through `scratch` of the same room
// and `buckets` of one more: spread over `count` buckets by distance, each bucket then
// sorted alone. The bucket of a distance d is fl(fl(d - least) * scale), a chain of rounded
// operations each monotone in d, so a nearer candidate never lands in a later bucket. Most of
// std::sort's comparisons on a query's candidates go either way at random, which the processor
// mispredicts; the buckets' few comparisons took a quarter of its time (260 candidates, 26
// classes of 10).
constexpr int32_t kLeastBucketed = 32;
constexpr int32_t kMostInserted = 16;

void insertion_sort(Candidate* candidates, int32_t count)
{
    for (int32_t c = 1; c < count; ++c) {
        const Candidate entry = candidates[c];
        int32_t at = c;
        for (; at > 0 && nearer(entry, candidates[at - 1]); --at)
            candidates[at] = candidates[at - 1];
        candidates[at] = entry;
    }
}

void sort_candidates(Candidate* candidates, Candidate* scratch, int32_t* buckets, int32_t count)
{
    double least = kInfinity, most = 0.0;
    for (int32_t c = 0; c < count; ++c) {
        least = std::min(least, candidates[c].distance);
        most = std::max(most, candidates[c].distance);
    }
    const int32_t bucket_count = count;
    const double scale = bucket_count / (most - least);
    // Few candidates, or distances all equal, or some infinite (overflows), or too close together for
    // a finite scale: the comparisons alone.
    if (count < kLeastBucketed || !(scale < kInfinity)) {
        std::sort(candidates, candidates + count, nearer);
        return;
    }
    auto bucket_of = [&](double distance) {
        return std::min(bucket_count - 1, static_cast<int32_t>((distance - least) * scale));
    };
    std::fill(buckets, buckets + bucket_count + 1, 0);
    for (int32_t c = 0; c < count; ++c)
        ++buckets[bucket_of(candidates[c].distance) + 1];
    for (int32_t b = 0; b < bucket_count; ++b)
        buckets[b + 1] += buckets[b];
    for (int32_t c = 0; c < count; ++c)
        scratch[buckets[bucket_of(candidates[c].distance)]++] = candidates[c];
    // Each bucket's end is now the next one's start. Distances crowded into a few buckets (a few
    // far from the rest) take the comparisons there.
    int32_t begin = 0;
    for (int32_t b = 0; b < bucket_count; ++b) {
        const int32_t end = buckets[b];
        if (end - begin > kMostInserted)
            std::sort(scratch + begin, scratch + end, nearer);
        else
            insertion_sort(scratch + begin, end - begin);
        begin = end;
    }
    std::copy_n(scratch, count, candidates);
}

// Puts `entry` in place of the farthest candidate of a max-heap of `size` and restores the heap.
void replace_farthest(Candidate* heap, int32_t size, Candidate entry)
{
    int32_t at = 0;
    for (;;) {
        int32_t child = 2 * at + 1;
        if (child >= size)
            break;
        if (child + 1 < size && nearer(heap[child], heap[child + 1]))
            ++child;
        if (!nearer(entry, heap[child]))
            break;
        heap[at] = heap[child];
        at = child;
    }
    heap[at] = entry;
}

// A class's candidates up to this many neighbours stand in no order, their distances copied beside
// them and the farthest's slot known: an entry takes that slot, and the next farthest is found
// without a branch that depends on the data. Beyond, they form a max-heap. Measured on AVX2, one
// thread, against heaps: with 26 classes of 10 neighbours the whole search takes 15% less (kept in
// list order instead, each entry moving the farther ones on, 9% less), with 5 classes of 40 10%
// less, of 64 3% less.
constexpr int32_t kMostShortListNeighbours = 64;

// The slot of the farthest of a short list's `size` candidates (at least one): the largest
// distance, among equal ones the largest column.
inline int32_t farthest_slot(const Candidate* list, const double* distances, int32_t size)
{
    // Distances are never NaN (finite features: a sum of squares, or +Inf), so the largest is exact.
    __m128d largest = _mm_set1_pd(distances[size - 1]);
    for (int32_t i = 0; i + 2 <= size; i += 2)
        largest = _mm_max_pd(largest, _mm_loadu_pd(distances + i));
    largest = _mm_max_pd(largest, _mm_unpackhi_pd(largest, largest));
    largest = _mm_unpacklo_pd(largest, largest);
    uint64_t at_largest = 0;
    int32_t i = 0;
    for (; i + 2 <= size; i += 2)
        at_largest |= static_cast<uint64_t>(_mm_movemask_pd(_mm_cmpeq_pd(_mm_loadu_pd(distances + i), largest))) << i;
    if (i < size)
        at_largest |= static_cast<uint64_t>(distances[i] == _mm_cvtsd_f64(largest)) << i;
    int32_t slot = __builtin_ctzll(at_largest);
    for (at_largest &= at_largest - 1; at_largest != 0; at_largest &= at_largest - 1) {
        const int32_t tie = __builtin_ctzll(at_largest);
        if (list[tie].column > list[slot].column)
            slot = tie;
    }
    return slot;
}

// A short list of `room` places, `*size` filled: `entry` joins it while there is room, and then
// replaces the farthest if it is nearer. Returns whether the list is full and its farthest
// (`*farthest`) new.
inline bool keep_in_short_list(Candidate* list, double* distances, int32_t* size, int32_t room, int32_t* farthest,
                               Candidate entry)
{
    int32_t slot = *size;
    if (*size < room)
        ++*size;
    else if (nearer(entry, list[*farthest]))
        slot = *farthest;
    else
        return false;
    list[slot] = entry;
    distances[slot] = entry.distance;
    if (*size < room)
        return false;
    *farthest = farthest_slot(list, distances, room);
    return true;
}

// Row b of the thresholds, lane w; 64-bit, as the class positions may number up to 2^31 - 1.
inline int64_t threshold_at(int32_t b, int32_t w)
{
    return static_cast<int64_t>(b) * kQueriesPerBlock + w;
}

// At most Num_Neighbors of each class, and never more than there are samples: the lists of one
// query hold at most this many candidates.
int64_t candidate_capacity(const ClassNeighbourProblem& p)
{
    const int64_t per_classes = static_cast<int64_t>(p.Num_Classes) * p.Num_Neighbors;
    return std::min<int64_t>(per_classes, p.Num_Ref);
}

bool has_short_lists(const ClassNeighbourProblem& p)
{
    return p.Num_Neighbors <= kMostShortListNeighbours;
}

bool is_limited(const ClassNeighbourProblem& p)
{
    return p.List_Length < available_references(p);
}

// The bytes of references one tile holds: a tile and its centred copy stay in the core's own cache
// while every block of a tile of queries meets it.
constexpr int64_t kTileBytes = 128 * 1024;
// The most blocks of queries in a tile of queries, and the most bytes of candidates (Num_Classes x
// Num_Neighbors per query) that its blocks keep together: their lists in the making stay in cache
// too. A tile of references is centred afresh for every tile of queries: 64 blocks in place of 16
// took 4 to 7% off the search at 64 features (10,000 and 100,000 references, AVX2, one thread).
constexpr int64_t kMostBlocksPerTile = 64;
constexpr int64_t kMostCandidateBytes = 256 * 1024;

// The scanned references copied in scan order, centred, their norms beside them and (for float32
// estimates) rounded, once per call where there are several blocks of queries, and so several tiles
// of them to meet every reference, and the copies take at most kMostCentredBytes: otherwise each
// tile of queries copies and centres each tile of references afresh. The values are the same either
// way. The bound is about a last-level cache: it keeps the gain where the tiles are met most often
// (4% at 10,000 x 10,000 x 64), while a large reference set's call, or a server's part, needs
// little beyond its inputs.
constexpr int64_t kMostCentredBytes = int64_t{32} << 20;

// A run of one class's references within a tile is met fresh when the block has seen fewer of the
// class's references before it than the run holds: its lists' thresholds then lie far above their
// final ones, and a scan in column order would take most of the class's candidates (about
// Num_Neighbors ln(n / Num_Neighbors) of n members, each an exact sum and a list update) one by one
// while they fall. A fresh run is decided in another order instead: the estimates' margins of the
// whole run first, then in each lane seeds, the references of least margin in equal chunks of the
// run (most of them near the class's nearest), whose exact distances fill the lists and bring their
// thresholds near the final ones at once; then the run in column order, each pair tested against
// the thresholds as they stand (seed_run, decide_run). Any order gives the same lists: the full
// list's order (distance, then column) is total, the lists keep a candidate only when it is nearer
// than their farthest, ties included, and the test rules out only pairs beyond a threshold. With 26
// classes of 770 references and 10 neighbours this took the exact distances from about 100 a class
// and query (most in the exact scan of a block's first tile) to 18, the list updates from 53 to 17
// (20,000 x 20,000 x 16, AVX2, one thread: the search 1.39 s to 0.82 s, with sort_candidates).
constexpr int32_t kMarginReferences = 1024;

// How the queries are split: tiles of blocks of queries, each tile on one thread, each meeting the
// references a tile at a time. Only the speed depends on it: every query's list is its own.
struct SearchShape {
    int32_t threads;
    int32_t pass_threads; // for the passes over the references before the scan
    int32_t centre_threads; // for the references centred once per call
    int32_t blocks_per_tile;
    int64_t blocks;
    int64_t tiles;
    int32_t tile_references;
};

// The fewest tiles of queries for each thread, where there are queries enough.
constexpr int64_t kLeastTilesPerThread = 4;

// A thread that centres references once per call takes at least this many features (about half a
// millisecond): the centring costs a few times a pass over the labels per feature.
constexpr int64_t kCentredValuesPerThread = 1 << 18;

// A thread for the passes over the references takes at least this many features: a few
// milliseconds of work, well above a thread's start.
constexpr int64_t kReferenceValuesPerThread = 1 << 22;

// Under a list limit each thread keeps a row of every distance for each query of its block: no more
// threads than keep this much of them together (but one always).
constexpr int64_t kMostRowBytes = 256 * 1024 * 1024;

int64_t reference_tiles(const ClassNeighbourProblem& p, const SearchShape& shape)
{
    return (static_cast<int64_t>(p.Num_Ref) + shape.tile_references - 1) / shape.tile_references;
}

// Whether the references are centred once per call: never with a list limit, which takes no
// estimates.
bool centres_once(const ClassNeighbourProblem& p, const SearchShape& shape)
{
    const int64_t per_reference = static_cast<int64_t>(sizeof(double)) * (2 * static_cast<int64_t>(p.Fea_Dim) + 1) +
                                  static_cast<int64_t>(sizeof(float)) * single_stride(p.Fea_Dim);
    const int64_t bytes = per_reference * p.Num_Ref + static_cast<int64_t>(sizeof(double)) * reference_tiles(p, shape);
    return !is_limited(p) && shape.blocks > 1 && bytes <= kMostCentredBytes;
}

SearchShape search_shape(const ClassNeighbourProblem& p, int32_t requested_threads)
{
    SearchShape shape{};
    int64_t threads = std::min<int64_t>(std::max(requested_threads, 1), kMaxThreads);
    if (is_limited(p))
        threads = std::clamp<int64_t>(kMostRowBytes / (kQueriesPerBlock * static_cast<int64_t>(sizeof(double)) *
                                                       std::max(p.Num_Ref, 1)),
                                      1, threads);
    shape.blocks = (static_cast<int64_t>(p.Num_y_t) + kQueriesPerBlock - 1) / kQueriesPerBlock;
    // A list limit keeps a row of every distance per query, so one block at a time; otherwise
    // several tiles per thread, for a fair share when some tiles take longer, and as many tiles
    // for every thread, as equal as whole blocks make them: 32 tiles of 40 blocks on 6 threads
    // left two threads a sixth tile while the others waited (36 tiles of 34 or 35 blocks took 8%
    // off the search at 10,000 x 10,000 x 64 and 10% at 100,000 references, AVX2, six threads).
    const int64_t candidate_bytes = kQueriesPerBlock * candidate_capacity(p) * static_cast<int64_t>(sizeof(Candidate));
    const int64_t most_blocks =
        std::max<int64_t>(1, std::min(kMostBlocksPerTile, kMostCandidateBytes / std::max<int64_t>(candidate_bytes, 1)));
    const int64_t rounds = std::max(kLeastTilesPerThread, (shape.blocks + threads * most_blocks - 1) / (threads * most_blocks));
    shape.tiles = is_limited(p) ? shape.blocks : std::min(shape.blocks, rounds * threads);
    shape.blocks_per_tile = static_cast<int32_t>(shape.tiles == 0 ? 1 : (shape.blocks + shape.tiles - 1) / shape.tiles);
    // The passes over every reference before the scan (their classes and order) share out among
    // threads, one for each kReferenceValuesPerThread features, each with a count per class: no
    // more of them than keep those counts within one per reference. Few queries leave threads
    // without tiles of queries; those then share out the scan of the references too.
    const int64_t N = p.Num_Ref;
    shape.pass_threads = static_cast<int32_t>(std::clamp<int64_t>(
        std::min(N * std::max(p.Fea_Dim, 1) / kReferenceValuesPerThread, N / (static_cast<int64_t>(p.Num_Classes) + 2)),
        1, threads));
    const int64_t reference_threads = is_limited(p) ? 1 : shape.pass_threads;
    shape.threads = static_cast<int32_t>(std::max<int64_t>({1, std::min(threads, shape.tiles), reference_threads}));
    shape.centre_threads =
        static_cast<int32_t>(std::clamp<int64_t>(N * std::max(p.Fea_Dim, 1) / kCentredValuesPerThread, 1, shape.threads));
    shape.tile_references = static_cast<int32_t>(std::max<int64_t>(
        kQueriesPerBlock, kTileBytes / (static_cast<int64_t>(sizeof(double)) * std::max(p.Fea_Dim, 1))));
    return shape;
}

// Listed classes whose decoded labels all lie within this span (as 1 .. C do) find a label's
// position in a table, a load in place of a count over the classes per reference.
constexpr int32_t kLookupSpan = 1024;

// The references grouped by class, and what every thread reads of them.
struct Shared {
    const ClassNeighbourProblem* p;
    SearchShape shape;
    DistanceLanes lanes;
    EstimateLanes estimates;
    EstimateBounds bounds;
    bool single;           // whether the estimates may take float32 where its bounds allow
    EstimateBounds single_bounds;
    bool limited;
    int32_t Num_Rows;
    double* IX;
    int32_t Num_Listed;    // distinct classes that Classes names
    int32_t* class_ids;    // their decoded labels, ascending (Num_Classes room)
    int32_t lookup_span;   // 0, or the labels from class_ids[0] on that lookup covers
    int32_t lookup[kLookupSpan]; // each such label's class position, Num_Listed for none listed
    int32_t* class_of;     // every reference's class position, Num_Listed for none listed
    int32_t* class_sizes;  // Num_Listed + 1: the members of each class, then those of none
    int32_t* cursors;      // pass_threads rows of Num_Listed + 1, each on lines of its own: each one's
                           // count of every class's members in its share, then where they go in the scan
    int32_t unlisted[2];   // the first two columns of no listed class, -1 past the last
    int32_t* scan_columns; // the columns the scan visits, class by class, each class's ascending:
    int32_t scan_count;    // those of listed classes, or with a list limit every column (none last)
    int32_t* class_first;  // Num_Listed + 2: where each class's columns start in the scan, then its end
    int32_t* list_start;   // Num_Listed + 1 offsets of each class's candidates
    bool short_lists;      // of at most kMostShortListNeighbours each, else max-heaps
    double* centre;        // Fea_Dim: the scanned references' mean, for the estimates
    bool centred_once;     // whether the next five hold every scanned reference, else none
    double* grouped;       // Fea_Dim x Num_Ref: the scanned references as in X, in scan order
    double* centred;       // Fea_Dim x Num_Ref: the same centred
    double* centred_norms; // Num_Ref: their squared norms
    float* centred_single; // single_stride(Fea_Dim) x Num_Ref: centred in float32, where the estimates may take it
    double* tile_largest;  // each tile of references' largest norm
    int64_t capacity;      // candidates one query keeps
    char* threads_memory;  // each thread's own workspace, thread_bytes apart
    int64_t thread_bytes;
    std::atomic<int64_t> next_tile;
    int32_t slices;        // slices of the references per tile of queries (1: none)
};

// One block of queries: their candidates, per lane a list per class (short or a max-heap), and the
// thresholds.
struct Block {
    const Shared* shared;
    int32_t first;          // the first query
    int32_t in_block;       // its queries
    Candidate* lists;       // kQueriesPerBlock x capacity
    double* distances;      // the same, the short lists' distances alone (none for heaps)
    int32_t* farthest;      // kQueriesPerBlock x Num_Classes: each full short list's farthest slot (none for heaps)
    int32_t* capacity;      // kQueriesPerBlock x Num_Classes: candidates each class keeps
    int32_t* wanted;        // kQueriesPerBlock x Num_Classes: candidates each class lists in the end
    int32_t* self;          // kQueriesPerBlock own columns, -1 for none
    double* thresholds;     // (Num_Classes + 1) x kQueriesPerBlock: each class's farthest kept
                            // distance per lane, -Inf where it keeps none and for no class
    double* bounds;         // kQueriesPerBlock: at least each lane's largest threshold
    double* block_queries;  // Fea_Dim x kQueriesPerBlock
    double* block_centred;  // the same, centred
    float* single_centred;  // the same in float32, where the estimates may take it
    double* block_norms;    // kQueriesPerBlock squared norms of the centred queries
    double largest_norm;
    int64_t offers;         // references offered to the lists so far
    int64_t doubts;         // pairs the estimates have left to their exact sums so far
    bool estimating;        // whether the last exact tile's offers let the estimates try the next
    int32_t tiles_to_wait;  // tiles left before the estimates try again after they stopped
    int32_t wait_after_stop;
    double* rows;           // kQueriesPerBlock x Num_Ref distances, with a list limit only
};

// A thread's own state: the blocks of its current tile of queries and the tile of references.
struct Worker {
    Block* blocks;
    Candidate* merged;      // one query's candidates in list order
    Candidate* sorting;     // the same room, for their sort
    int32_t* buckets;       // one more, the sort's buckets
    double* scratch;        // Num_Ref, with a list limit only
    double* tile_centred;   // Fea_Dim x tile_references
    double* tile_norms;     // tile_references
    float* tile_single;     // tile_centred in float32, where the estimates may take it
    double* margins;        // kQueriesPerBlock x kMarginReferences: a fresh run's margins
    double* tile_features;  // Fea_Dim x tile_references: the tile's references, as in X
    int32_t* tile_classes;  // tile_references: their class positions
    int32_t* tile_positions; // 0 .. tile_references - 1
    // Whether float32 estimates left too many in doubt for one of its blocks: double for all of
    // them from then on, as the data that did so is likely the others' too.
    bool single_stopped;
};

// Each pass thread's counts, Num_Classes + 1 of them, start a cache line of their own: the pass
// changes them at every reference, and threads that shared a line would wait on each other for it
// at every change (four times as long, measured on 10,000,000 references).
constexpr int64_t kCursorsPerLine = kWorkspaceLine / static_cast<int64_t>(sizeof(int32_t));
int64_t cursor_stride(const ClassNeighbourProblem& p)
{
    return (static_cast<int64_t>(p.Num_Classes) + 1 + kCursorsPerLine - 1) / kCursorsPerLine * kCursorsPerLine;
}

Workspace lay_out_shared(const ClassNeighbourProblem& p, const SearchShape& shape, void* memory, Shared* s)
{
    const int64_t N = p.Num_Ref;
    Workspace w{static_cast<char*>(memory), 0};
    s->class_ids = w.take<int32_t>(p.Num_Classes);
    s->class_of = w.take<int32_t>(N);
    s->class_sizes = w.take<int32_t>(static_cast<int64_t>(p.Num_Classes) + 1);
    s->cursors = w.take<int32_t>(shape.pass_threads * cursor_stride(p));
    s->scan_columns = w.take<int32_t>(N);
    s->list_start = w.take<int32_t>(static_cast<int64_t>(p.Num_Classes) + 1);
    s->class_first = w.take<int32_t>(static_cast<int64_t>(p.Num_Classes) + 2);
    s->centre = w.take<double>(p.Fea_Dim);
    const int64_t once = centres_once(p, shape) ? N : 0;
    s->grouped = w.take<double>(once * p.Fea_Dim);
    s->centred = w.take<double>(once * p.Fea_Dim);
    s->centred_norms = w.take<double>(once);
    s->centred_single = w.take<float>(once * single_stride(p.Fea_Dim));
    s->tile_largest = w.take<double>(once > 0 ? reference_tiles(p, shape) : 0);
    return w;
}

// A worker's arrays in `memory`; `fresh` sets its blocks up anew, otherwise they keep their state
// (a thread that reads another's candidates).
Workspace lay_out_worker(const ClassNeighbourProblem& p, const SearchShape& shape, void* memory, Worker* worker,
                         bool fresh = true)
{
    const int64_t capacity = candidate_capacity(p);
    const int64_t N = p.Num_Ref;
    const int64_t C = p.Num_Classes;
    const bool limited = is_limited(p);
    Workspace w{static_cast<char*>(memory), 0};
    worker->blocks = w.take<Block>(shape.blocks_per_tile);
    for (int32_t b = 0; b < shape.blocks_per_tile; ++b) {
        Block block{};
        block.lists = w.take<Candidate>(kQueriesPerBlock * capacity);
        block.distances = w.take<double>(has_short_lists(p) ? kQueriesPerBlock * capacity : 0);
        block.farthest = w.take<int32_t>(has_short_lists(p) ? kQueriesPerBlock * C : 0);
        block.capacity = w.take<int32_t>(kQueriesPerBlock * C);
        block.wanted = w.take<int32_t>(kQueriesPerBlock * C);
        block.self = w.take<int32_t>(kQueriesPerBlock);
        block.thresholds = w.take<double>((C + 1) * kQueriesPerBlock);
        block.bounds = w.take<double>(kQueriesPerBlock);
        block.block_queries = w.take<double>(kQueriesPerBlock * static_cast<int64_t>(p.Fea_Dim));
        block.block_centred = w.take<double>(limited ? 0 : kQueriesPerBlock * static_cast<int64_t>(p.Fea_Dim));
        block.single_centred =
            w.take<float>(limited ? 0 : kQueriesPerBlock * static_cast<int64_t>(single_stride(p.Fea_Dim)));
        block.block_norms = w.take<double>(kQueriesPerBlock);
        block.rows = w.take<double>(limited ? kQueriesPerBlock * N : 0);
        if (memory != nullptr && fresh)
            worker->blocks[b] = block;
    }
    worker->merged = w.take<Candidate>(capacity);
    worker->sorting = w.take<Candidate>(capacity);
    worker->buckets = w.take<int32_t>(capacity + 1);
    worker->scratch = w.take<double>(limited ? N : 0);
    const int64_t tile = limited ? 0 : shape.tile_references;
    worker->tile_centred = w.take<double>(tile * p.Fea_Dim);
    worker->tile_norms = w.take<double>(tile);
    worker->tile_single = w.take<float>(tile * single_stride(p.Fea_Dim));
    worker->margins = w.take<double>(limited ? 0 : kQueriesPerBlock * std::min<int64_t>(tile, kMarginReferences));
    worker->tile_features = w.take<double>(static_cast<int64_t>(shape.tile_references) * p.Fea_Dim);
    worker->tile_classes = w.take<int32_t>(tile);
    worker->tile_positions = w.take<int32_t>(tile);
    if (memory != nullptr && fresh)
        for (int32_t m = 0; m < tile; ++m)
            worker->tile_positions[m] = m;
    return w;
}

// The sorted distinct classes of the list.
void list_classes(Shared* s)
{
    const ClassNeighbourProblem& p = *s->p;
    int32_t listed = 0;
    for (int32_t l = 0; l < p.Num_Classes; ++l)
        if (decode_class_label(p.Classes[l], &s->class_ids[listed]))
            ++listed;
    std::sort(s->class_ids, s->class_ids + listed);
    s->Num_Listed = static_cast<int32_t>(std::unique(s->class_ids, s->class_ids + listed) - s->class_ids);
    const int64_t span = s->Num_Listed == 0 ? 0 : static_cast<int64_t>(s->class_ids[s->Num_Listed - 1]) - s->class_ids[0] + 1;
    s->lookup_span = span <= kLookupSpan ? static_cast<int32_t>(span) : 0;
    std::fill(s->lookup, s->lookup + s->lookup_span, s->Num_Listed);
    for (int32_t b = 0; b < s->Num_Listed && s->lookup_span > 0; ++b)
        s->lookup[s->class_ids[b] - s->class_ids[0]] = b;
}

// What a label's class position needs, copied out of Shared for the pass over the labels: there
// the compiler keeps it in registers, where it would otherwise read it again after every write of
// a position (which it cannot tell from a write of these).
struct LabelDecoder {
    const int32_t* ids;
    const int32_t* lookup;
    int32_t listed;
    int32_t span;
};

LabelDecoder label_decoder(const Shared& s)
{
    return LabelDecoder{s.class_ids, s.lookup, s.Num_Listed, s.lookup_span};
}

// A label's position among the listed classes, Num_Listed for none. A few classes are counted
// without branches, which a search among them would mispredict about every other label.
constexpr int32_t kFewClasses = 16;

inline int32_t class_position(const LabelDecoder& d, double label)
{
    int32_t id = 0;
    if (!decode_class_label(label, &id))
        return d.listed;
    if (d.span > 0) {
        // Labels below the first wrap around to offsets beyond the span.
        const uint32_t offset = static_cast<uint32_t>(id) - static_cast<uint32_t>(d.ids[0]);
        return offset < static_cast<uint32_t>(d.span) ? d.lookup[offset] : d.listed;
    }
    int32_t below = 0;
    if (d.listed <= kFewClasses)
        for (int32_t b = 0; b < d.listed; ++b)
            below += d.ids[b] < id;
    else
        below = static_cast<int32_t>(std::lower_bound(d.ids, d.ids + d.listed, id) - d.ids);
    return below < d.listed && d.ids[below] == id ? below : d.listed;
}

// Thread t's share of the references: a contiguous run of columns.
int32_t share_start(const Shared& s, int32_t t)
{
    return static_cast<int32_t>(static_cast<int64_t>(s.p->Num_Ref) * t / s.shape.pass_threads);
}

int32_t* cursors_of(const Shared& s, int32_t t)
{
    return s.cursors + t * cursor_stride(*s.p);
}

// The scan visits the references whose class position lies below this: those of listed classes,
// or with a list limit every one, for the distances that fix where the limited list ends.
int32_t scan_bound(const Shared& s)
{
    return s.limited ? s.Num_Listed + 1 : s.Num_Listed;
}

// Thread t's share, in column order, in one pass over its labels: its class positions and how many
// of each class it holds.
void decode_share(void* context, int32_t t)
{
    Shared* s = static_cast<Shared*>(context);
    const ClassNeighbourProblem& p = *s->p;
    const int32_t first = share_start(*s, t);
    const int32_t last = share_start(*s, t + 1);
    const LabelDecoder decoder = label_decoder(*s);
    const double* labels = p.y_s;
    int32_t* class_of = s->class_of;
    int32_t* counts = cursors_of(*s, t);
    std::fill(counts, counts + s->Num_Listed + 1, 0);
    for (int32_t j = first; j < last; ++j) {
        const int32_t position = class_position(decoder, labels[j]);
        class_of[j] = position;
        ++counts[position];
    }
}

// The class sizes, where each class and each thread's share of it stand in the scan's order (class
// by class, each in column order, whatever the threads), and the first columns of no listed class.
void place_shares(Shared* s)
{
    const ClassNeighbourProblem& p = *s->p;
    const int32_t unlisted = s->Num_Listed;
    // Only the shares that hold some are read.
    int32_t found = 0;
    s->unlisted[0] = s->unlisted[1] = -1;
    for (int32_t t = 0; t < s->shape.pass_threads && found < 2; ++t)
        for (int32_t j = share_start(*s, t); j < share_start(*s, t + 1) && found < 2 && cursors_of(*s, t)[unlisted] > 0; ++j)
            if (s->class_of[j] == unlisted)
                s->unlisted[found++] = j;
    s->list_start[0] = 0;
    s->class_first[0] = 0;
    for (int32_t b = 0; b <= unlisted; ++b) {
        int32_t size = 0;
        for (int32_t t = 0; t < s->shape.pass_threads; ++t) {
            int32_t* cursors = cursors_of(*s, t);
            const int32_t count = cursors[b];
            cursors[b] = s->class_first[b] + size;
            size += count;
        }
        s->class_sizes[b] = size;
        s->class_first[b + 1] = s->class_first[b] + (b < scan_bound(*s) ? size : 0);
        if (b < unlisted)
            s->list_start[b + 1] = s->list_start[b] + std::min(size, p.Num_Neighbors);
    }
    s->scan_count = s->class_first[unlisted + 1];
}

// Thread t's columns of the scan written where place_shares put them. Each thread writes its own
// ranges of them alone and reads only the classes.
void group_share(void* context, int32_t t)
{
    Shared* s = static_cast<Shared*>(context);
    const int32_t bound = scan_bound(*s);
    const int32_t* class_of = s->class_of;
    int32_t* scan = s->scan_columns;
    int32_t* cursors = cursors_of(*s, t);
    for (int32_t j = share_start(*s, t); j < share_start(*s, t + 1); ++j) {
        const int32_t b = class_of[j];
        if (b < bound)
            scan[cursors[b]++] = j;
    }
}

// The estimates' centre: the mean of the scanned references, or from twice the sample size on the
// mean of a sample of about that many, in evenly spaced runs of kCentreRun neighbouring positions;
// the sample size is kCentreSample, or fewer where that many hold more than kCentreValues features
// (summed on the calling thread before any other starts: every one of 100,000 x 64 references
// took 3.6 ms). Any centre gives the same lists; one near the data gives small norms and so a narrow
// band of doubt, and a sample's mean lies as near as makes no difference, for a small part of a
// pass over every reference. Samples one by one would each cost a page of the references of its
// own, whose walks through the page tables took most of the centre's time (3.7 ms of a 48 ms call
// of one query against 10,000,000 x 10 references on 15 threads; 1.0 ms in runs of 64, 0.6 ms in
// runs of 256).
constexpr int32_t kCentreSample = 1 << 16;
constexpr int64_t kCentreValues = int64_t{1} << 20;
constexpr int32_t kCentreRun = 256;

void find_centre(Shared* s)
{
    const ClassNeighbourProblem& p = *s->p;
    std::fill(s->centre, s->centre + p.Fea_Dim, 0.0);
    if (s->scan_count == 0 || s->limited)
        return;
    const int32_t sample =
        static_cast<int32_t>(std::clamp<int64_t>(kCentreValues / std::max(p.Fea_Dim, 1), kCentreRun, kCentreSample));
    const int32_t step = std::max(1, s->scan_count / sample);
    const int64_t run = step == 1 ? s->scan_count : kCentreRun;
    int32_t sampled = 0;
    for (int64_t start = 0; start < s->scan_count; start += run * step)
        for (int64_t m = start; m < std::min<int64_t>(start + run, s->scan_count); ++m, ++sampled) {
            const double* x = p.X + static_cast<int64_t>(s->scan_columns[m]) * p.Fea_Dim;
            for (int32_t k = 0; k < p.Fea_Dim; ++k)
                s->centre[k] += x[k];
        }
    for (int32_t k = 0; k < p.Fea_Dim; ++k)
        s->centre[k] /= sampled;
}

// Lane w's largest threshold over the class positions first .. last (Num_Listed: none listed).
double largest_threshold(const Block* k, int32_t w, int32_t first, int32_t last)
{
    double largest = -kInfinity;
    for (int32_t b = first; b <= last; ++b)
        largest = std::max(largest, k->thresholds[threshold_at(b, w)]);
    return largest;
}

// The class position of the reference at scan position m.
int32_t class_at(const Shared& s, int32_t m)
{
    return s.class_of[s.scan_columns[m]];
}

// Lane w's lists start empty, each class's threshold +Inf until it holds as many as it will list
// (its first members, as the scan meets them), -Inf where it lists none. The scan's vector sums so
// serve the first members too, and none of them is met twice.
void start_query(Block* k, int32_t w, int32_t query)
{
    const Shared& s = *k->shared;
    const ClassNeighbourProblem& p = *s.p;
    const int32_t self = p.self == nullptr ? -1 : static_cast<int32_t>(p.self[query]) - 1;
    k->self[w] = self;
    int32_t* capacity = k->capacity + w * static_cast<int64_t>(p.Num_Classes);
    int32_t* wanted = k->wanted + w * static_cast<int64_t>(p.Num_Classes);
    for (int32_t b = 0; b < s.Num_Listed; ++b) {
        const int32_t room = s.list_start[b + 1] - s.list_start[b];
        // A class of no more members than it lists lists all of them but the query itself.
        const bool self_taken = self >= 0 && s.class_of[self] == b && room == s.class_sizes[b];
        wanted[b] = room - self_taken;
        capacity[b] = 0;
        k->thresholds[threshold_at(b, w)] = wanted[b] > 0 ? kInfinity : -kInfinity;
    }
    k->bounds[w] = largest_threshold(k, w, 0, s.Num_Listed);
}

// A lane without a query is offered no reference: every threshold is -Inf.
void idle_lane(Block* k, int32_t w)
{
    for (int32_t b = 0; b < k->shared->Num_Listed; ++b)
        k->thresholds[threshold_at(b, w)] = -kInfinity;
    k->bounds[w] = -kInfinity;
}

// The block's queries, interleaved, their lists started.
void start_block(Block* k, int32_t first, int32_t in_block)
{
    const Shared& s = *k->shared;
    const ClassNeighbourProblem& p = *s.p;
    k->first = first;
    k->in_block = in_block;
    k->offers = 0;
    k->doubts = 0;
    k->estimating = true;
    k->tiles_to_wait = 0;
    k->wait_after_stop = 1;
    // References of no listed class are never candidates.
    std::fill(k->thresholds + threshold_at(s.Num_Listed, 0), k->thresholds + threshold_at(s.Num_Listed + 1, 0),
              -kInfinity);
    interleave_query_block(p.X_t, p.Fea_Dim, first, in_block, k->block_queries);
    if (!s.limited)
        k->largest_norm = centre_query_block(p.X_t, p.Fea_Dim, first, in_block, s.centre, k->block_centred, k->block_norms);
    if (s.single)
        round_block_to_single(k->block_centred, p.Fea_Dim, k->single_centred);
    for (int32_t w = 0; w < kQueriesPerBlock; ++w) {
        if (w < in_block)
            start_query(k, w, first + w);
        else
            idle_lane(k, w);
    }
}

// Reference `column` at `distance` from lane w's query, no farther than the farthest candidate of
// its class (the threshold): it joins a class's list that is not yet full and otherwise replaces
// that one if it is nearer in the full list's order. The exact scan meets each class in ascending
// columns, so a tie with the farthest never comes from there; the seeded runs' checks bring ties
// too. The query itself is passed by.
void offer_in_class(Block* k, int32_t w, int32_t b, int32_t column, double distance)
{
    const Shared& s = *k->shared;
    const int64_t at = w * static_cast<int64_t>(s.p->Num_Classes) + b;
    ++k->offers;
    if (column == k->self[w])
        return;
    const int64_t offset = w * s.capacity + s.list_start[b];
    Candidate* list = k->lists + offset;
    const Candidate entry{distance, column};
    if (s.short_lists) {
        if (keep_in_short_list(list, k->distances + offset, &k->capacity[at], k->wanted[at], &k->farthest[at], entry))
            k->thresholds[threshold_at(b, w)] = k->distances[offset + k->farthest[at]];
        return;
    }
    const int32_t size = k->capacity[at];
    if (size == k->wanted[at]) {
        if (!nearer(entry, list[0]))
            return;
        replace_farthest(list, size, entry);
    } else {
        list[size] = entry;
        std::push_heap(list, list + size + 1, nearer);
        k->capacity[at] = size + 1;
        if (size + 1 < k->wanted[at])
            return;
    }
    k->thresholds[threshold_at(b, w)] = list[0].distance;
}

// The same as the exact scan's sink, the class found by the column.
void offer(void* context, int32_t w, int32_t column, double distance)
{
    Block* k = static_cast<Block*>(context);
    offer_in_class(k, w, k->shared->class_of[column], column, distance);
}

// Up to kMostDoubts pairs (lanes[e], columns[e]) whose exact distances decide, in the order given,
// the references' features at features[e], all of class position b (or, where b is -1, each of its
// column's). The query itself and idle lanes need none. With `ties`, a distance equal to the
// threshold is offered too: where the pairs come out of column order, it may be nearer by its
// column than the farthest.
void decide_exactly(Block* k, const int32_t* lanes, const int32_t* columns, const double* const* features,
                    int32_t count, int32_t b, bool ties)
{
    const Shared& s = *k->shared;
    const ClassNeighbourProblem& p = *s.p;
    const double* references[kMostDoubts];
    const double* queries[kMostDoubts];
    int32_t kept[kMostDoubts];
    int32_t n = 0;
    for (int32_t e = 0; e < count; ++e) {
        const int32_t w = lanes[e];
        if (w >= k->in_block || columns[e] == k->self[w])
            continue;
        references[n] = features[e];
        queries[n] = p.X_t + static_cast<int64_t>(k->first + w) * p.Fea_Dim;
        kept[n++] = e;
    }
    k->doubts += n;
    double distances[kMostDoubts];
    reference_distances(s.lanes, references, queries, n, p.Fea_Dim, distances);
    for (int32_t e = 0; e < n; ++e) {
        const int32_t w = lanes[kept[e]];
        const int32_t column = columns[kept[e]];
        const int32_t own_class = b >= 0 ? b : s.class_of[column];
        const double threshold = k->thresholds[threshold_at(own_class, w)];
        if (distances[e] < threshold || (ties && distances[e] == threshold))
            offer_in_class(k, w, own_class, column, distances[e]);
    }
}

// What the estimates in column order know of a tile: they name its references by their positions
// in it, so that each one's class and features are read in order from the tile's own copies, not
// from afar by its column.
struct TileDoubts {
    Block* k;
    int32_t start;           // the tile's first scan position
    const double* features;  // its references' features
};

// The features of the reference at scan position m in the copy of its tile, which starts at `start`.
inline const double* features_at(const Shared& s, const double* tile_features, int32_t start, int32_t m)
{
    return tile_features + static_cast<int64_t>(m - start) * s.p->Fea_Dim;
}

// References the estimates leave in doubt, as their sink.
void check_exactly(void* context, const int32_t* lanes, const int32_t* positions, int32_t count)
{
    const TileDoubts& tile = *static_cast<const TileDoubts*>(context);
    const Shared& s = *tile.k->shared;
    int32_t columns[kMostDoubts];
    const double* features[kMostDoubts];
    for (int32_t e = 0; e < count; ++e) {
        columns[e] = s.scan_columns[tile.start + positions[e]];
        features[e] = features_at(s, tile.features, tile.start, tile.start + positions[e]);
    }
    decide_exactly(tile.k, lanes, columns, features, count, -1, false);
}

// How many samples lane w's full list holds up to and including `key`.
int64_t listed_up_to(const Block* k, int32_t w, const Candidate& key)
{
    const int32_t Num_Ref = k->shared->p->Num_Ref;
    const double* row = k->rows + w * static_cast<int64_t>(Num_Ref);
    int64_t count = 0;
    for (int32_t j = 0; j < Num_Ref; ++j)
        count += (row[j] < key.distance) | ((row[j] == key.distance) & (j <= key.column));
    const int32_t self = k->self[w];
    if (self >= 0 && !nearer(key, Candidate{row[self], self}))
        --count;
    return count;
}

// The last entry of lane w's limited full list.
Candidate last_listed(const Block* k, int32_t w, double* scratch)
{
    const ClassNeighbourProblem& p = *k->shared->p;
    const double* row = k->rows + w * static_cast<int64_t>(p.Num_Ref);
    const int32_t self = k->self[w];
    int32_t n = 0;
    for (int32_t j = 0; j < p.Num_Ref; ++j)
        if (j != self)
            scratch[n++] = row[j];
    std::nth_element(scratch, scratch + (p.List_Length - 1), scratch + n);
    const double distance = scratch[p.List_Length - 1];
    int32_t nearer_count = 0;
    for (int32_t j = 0; j < p.Num_Ref; ++j)
        nearer_count += j != self && row[j] < distance;
    // Among the samples at that distance, the list ends at the one that fills it, in column order.
    int32_t wanted = p.List_Length - nearer_count;
    for (int32_t j = 0;; ++j)
        if (j != self && row[j] == distance && --wanted == 0)
            return Candidate{distance, j};
}

// Whether one of the first `size` candidates is reference `column`.
bool holds(const Candidate* candidates, int32_t size, int32_t column)
{
    for (int32_t c = 0; c < size; ++c)
        if (candidates[c].column == column)
            return true;
    return false;
}

// Class b of lane w once the scan is done. A list still short of what it lists has met every member
// at a finite distance (its threshold stayed +Inf, which passes every finite one), so the members
// it lacks are at an infinite distance (an overflow), which no threshold passes: they follow in
// column order, found by a pass over the classes (no table of each class's members is kept for
// data this rare: it would cost four bytes a reference in every call).
void fill_with_infinite(Block* k, int32_t w, int32_t b)
{
    const Shared& s = *k->shared;
    const int64_t at = w * static_cast<int64_t>(s.p->Num_Classes) + b;
    Candidate* list = k->lists + w * s.capacity + s.list_start[b];
    const int32_t found = k->capacity[at];
    int32_t size = found;
    for (int32_t j = 0; j < s.p->Num_Ref && size < k->wanted[at]; ++j)
        if (s.class_of[j] == b && j != k->self[w] && !holds(list, found, j))
            list[size++] = Candidate{kInfinity, j};
    k->capacity[at] = size;
}

// Lane w's candidates in list order, written as the query's column of IX with its filling rows.
void finish_query(Block* k, int32_t w, const Worker& worker)
{
    const Shared& s = *k->shared;
    const ClassNeighbourProblem& p = *s.p;
    const Candidate* lists = k->lists + w * s.capacity;
    int32_t* capacity = k->capacity + w * static_cast<int64_t>(p.Num_Classes);
    Candidate* merged = worker.merged;
    int32_t count = 0;
    for (int32_t b = 0; b < s.Num_Listed; ++b) {
        if (capacity[b] < k->wanted[w * static_cast<int64_t>(p.Num_Classes) + b])
            fill_with_infinite(k, w, b);
        for (int32_t c = 0; c < capacity[b]; ++c)
            merged[count++] = lists[s.list_start[b] + c];
    }
    sort_candidates(merged, worker.sorting, worker.buckets, count);
    // With a list limit, the candidates beyond the limited full list's end drop out.
    if (count > 0 && s.limited && listed_up_to(k, w, merged[count - 1]) > p.List_Length) {
        const Candidate end = last_listed(k, w, worker.scratch);
        while (count > 0 && nearer(end, merged[count - 1]))
            --count;
    }
    double* column = s.IX + static_cast<int64_t>(k->first + w) * s.Num_Rows;
    for (int32_t r = 0; r < count; ++r)
        column[r] = static_cast<double>(merged[r].column) + 1.0;
    if (count == s.Num_Rows)
        return;
    // Count what each class has listed, to find a class with all Num_Neighbors of its own.
    std::fill(capacity, capacity + s.Num_Listed, 0);
    for (int32_t r = 0; r < count; ++r)
        ++capacity[s.class_of[merged[r].column]];
    int32_t filler = -1;
    for (int32_t r = count - 1; r >= 0 && filler < 0; --r)
        if (capacity[s.class_of[merged[r].column]] == p.Num_Neighbors)
            filler = merged[r].column;
    if (filler < 0) {
        // No class has all it needs, so the rows left are rows of the limited full list that hold
        // samples of no listed class: there is one besides the query.
        filler = s.unlisted[0] == k->self[w] ? s.unlisted[1] : s.unlisted[0];
    }
    for (int32_t r = count; r < s.Num_Rows; ++r)
        column[r] = static_cast<double>(filler) + 1.0;
}

// The tile's references at scan positions start .. start + count copied together into `features`:
// the scan meets each class's columns, spread over X, one after another.
// A few columns ahead are fetched while the one before them is copied: the processor cannot foresee
// where the next one lies.
constexpr int32_t kColumnsAhead = 8;

void gather_tile(const Shared& s, int32_t start, int32_t count, double* features)
{
    const int32_t F = s.p->Fea_Dim;
    for (int32_t m = 0; m < count; ++m) {
        if (m + kColumnsAhead < count)
            prefetch_column(s.p->X + static_cast<int64_t>(s.scan_columns[start + m + kColumnsAhead]) * F, F);
        const double* x = s.p->X + static_cast<int64_t>(s.scan_columns[start + m]) * F;
        double* to = features + static_cast<int64_t>(m) * F;
        for (int32_t k = 0; k < F; ++k)
            to[k] = x[k];
    }
}

// The tile's references, copied together at `features`, centred into `centred` and their norms into
// `norms`; returns their largest norm.
double centre_tile(const Shared& s, const double* features, int32_t count, double* centred, double* norms)
{
    const ClassNeighbourProblem& p = *s.p;
    double largest = 0.0;
    for (int32_t m = 0; m < count; ++m) {
        const double* x = features + static_cast<int64_t>(m) * p.Fea_Dim;
        const double norm = centre_features(x, s.centre, p.Fea_Dim, centred + static_cast<int64_t>(m) * p.Fea_Dim);
        norms[m] = norm;
        largest = norm > largest || norm != norm ? norm : largest;
    }
    return largest;
}

// Thread t's share of the tiles of references centred once for the call, and rounded to float32
// where the estimates may take it.
void centre_tiles(void* context, int32_t t)
{
    Shared* s = static_cast<Shared*>(context);
    const int32_t F = s->p->Fea_Dim;
    const int64_t size = s->shape.tile_references;
    const int64_t tiles = (s->scan_count + size - 1) / size;
    const int32_t threads = s->shape.centre_threads;
    for (int64_t tile = tiles * t / threads; tile < tiles * (t + 1) / threads; ++tile) {
        const int64_t start = tile * size;
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(size, s->scan_count - start));
        gather_tile(*s, static_cast<int32_t>(start), count, s->grouped + start * F);
        s->tile_largest[tile] = centre_tile(*s, s->grouped + start * F, count, s->centred + start * F,
                                            s->centred_norms + start);
        if (s->single)
            round_references_to_single(s->centred + start * F, count, F, s->centred_single + start * single_stride(F));
    }
}

// One tile of queries against every tile of references, each tile of references read once for all
// the blocks: through the estimates where they can rule out most of it, else the exact scan. Both
// meet each class's references in column order (but a seeded run's seeds, first) and ask the exact
// distance of every reference they do not rule out, so the lists are the same either way.
//
// Which one serves a block is measured as it goes. Where a block's last exact tile offered its
// lists more than one reference in kOffersPerPairForEstimates (the thresholds still high, or many
// neighbours asked for), each of those would cost an exact sum after its estimate, and the exact
// scan takes the next tile too. The estimates stop within a tile once its doubts pass one per
// kPairsPerDoubt pairs, and the exact scan takes the rest of it; each time that happens the block
// waits twice as many tiles as the last time before it tries again, up to
// kMostTilesBetweenTries, so data that the estimates cannot prune (distances that tie to their
// last bits, points repeated by the thousand) costs about what the exact scan alone costs.
// The limits are measured (AVX2, one thread, normal data, 5 classes unless said). An exact sum
// after an estimate costs about ten exact pairs of the scan; against estimates that saved a fifth
// of an exact pair, one doubt in 64 pairs broke even (20 points repeated 10,000 times leave one in
// 20 in doubt: 1.37 times the exact scan's time without the limit, 1.02 with it), and one offer in
// 20 pairs kept a block's first tiles on the exact scan. The register-blocked and float32
// estimates save more: one offer in 5 and one doubt in 8 took 5% off the search at 64 features
// (10,000 x 10,000, float32 or double estimates) and 8% with 26 classes (20,000 x 20,000 x 16),
// left 10 features and 100,000 references x 64 as they were, and kept the data that nothing prunes
// (the sphere, the repeated points) at the exact scan's time; one offer in 2 and one doubt in 4
// gained no more, and either limit loosened alone gained nothing. Where float32 estimates stop so,
// the lists full and most of their doubts not offered to them, the thread takes double ones from
// its next tile on, without a wait: distances closer together than float32's band (references
// within 1e-6 of the unit sphere against queries at the origin, 16 features) took 1.29 times the
// double estimates' time in float32 alone, about the exact scan's.
constexpr int64_t kOffersPerPairForEstimates = 5;
constexpr int32_t kPairsPerDoubt = 8;
constexpr int32_t kMostTilesBetweenTries = 16;

// The first block of tile `tile` (of shape.tiles, whose sizes differ by one block at most); tile
// shape.tiles ends the blocks.
int64_t first_block_of_tile(const SearchShape& shape, int64_t tile)
{
    return shape.blocks * tile / shape.tiles;
}

int32_t blocks_of_tile(const Shared& s, int64_t tile)
{
    return static_cast<int32_t>(first_block_of_tile(s.shape, tile + 1) - first_block_of_tile(s.shape, tile));
}

bool met_fresh(const Shared& s, int32_t b, int32_t from, int32_t to, int32_t begin)
{
    return from - std::max(s.class_first[b], begin) < to - from;
}

// The end of the run of one class that starts at scan position `from`, within `to`.
int32_t run_end(const Shared& s, int32_t from, int32_t to)
{
    return std::min(to, s.class_first[class_at(s, from) + 1]);
}

// Each lane's limit of the test for class b's thresholds as they stand.
void limits_of(const Block* k, const EstimateBounds& bounds, int32_t b, double* limits)
{
    for (int32_t w = 0; w < kQueriesPerBlock; ++w)
        limits[w] = doubt_limit(bounds, k->thresholds[threshold_at(b, w)]);
}

// Pairs whose exact distance decides, gathered for decide_exactly.
struct PairBatch {
    int32_t lanes[kMostDoubts];
    int32_t columns[kMostDoubts];
    const double* features[kMostDoubts];
    int32_t count;
    int32_t b; // the class position of them all
};

void check_batch(Block* k, PairBatch* batch)
{
    if (batch->count > 0)
        decide_exactly(k, batch->lanes, batch->columns, batch->features, batch->count, batch->b, true);
    batch->count = 0;
}

// The margin of a pair that is decided already (a seed, or the query itself): no limit exceeds it.
constexpr double kDecided = kInfinity;

// Each lane's margin at scan position m of a run's margins, in two vectors. The margins exist only
// where the estimates do, whose processors all have AVX2.
struct MarginRow {
    __m256d low, high;
};

__attribute__((target("avx2"), always_inline)) inline MarginRow margin_row(const double* margins, int32_t m)
{
    const double* row = margins + static_cast<int64_t>(m) * kQueriesPerBlock;
    return MarginRow{_mm256_loadu_pd(row), _mm256_loadu_pd(row + 4)};
}

// Bit w set where lane w's margin is not at least its limit (NaN included): the pair is in doubt.
__attribute__((target("avx2"), always_inline)) inline uint32_t doubtful_lanes(const MarginRow& row,
                                                                              const MarginRow& limits)
{
    return static_cast<uint32_t>(_mm256_movemask_pd(_mm256_cmp_pd(row.low, limits.low, _CMP_NGE_UQ))) |
           static_cast<uint32_t>(_mm256_movemask_pd(_mm256_cmp_pd(row.high, limits.high, _CMP_NGE_UQ))) << 4;
}

// Whether any pair of positions m .. m + 3 is in doubt.
__attribute__((target("avx2"), always_inline)) inline bool any_doubtful(const double* margins, int32_t m,
                                                                       const MarginRow& limits)
{
    __m256d low = _mm256_setzero_pd(), high = low;
    for (int32_t r = 0; r < 4; ++r) {
        const MarginRow row = margin_row(margins, m + r);
        low = _mm256_or_pd(low, _mm256_cmp_pd(row.low, limits.low, _CMP_NGE_UQ));
        high = _mm256_or_pd(high, _mm256_cmp_pd(row.high, limits.high, _CMP_NGE_UQ));
    }
    return _mm256_movemask_pd(_mm256_or_pd(low, high)) != 0;
}

__attribute__((target("avx2"))) MarginRow limits_row(const Block* k, const EstimateBounds& bounds, int32_t b)
{
    double limits[kQueriesPerBlock];
    limits_of(k, bounds, b, limits);
    return MarginRow{_mm256_loadu_pd(limits), _mm256_loadu_pd(limits + 4)};
}

// Each lane's least margin over positions lo .. hi of a run's margins and where it lies (positions
// as doubles, exact), in two chains over the even and the odd positions that overlap; a NaN is
// never taken, and stays in doubt for the run's pass.
struct ChunkLeast {
    MarginRow least, at;
};

__attribute__((target("avx2"), always_inline)) inline void take_less(MarginRow* least, MarginRow* at,
                                                                     const MarginRow& row, const MarginRow& position)
{
    const __m256d less_low = _mm256_cmp_pd(row.low, least->low, _CMP_LT_OQ);
    const __m256d less_high = _mm256_cmp_pd(row.high, least->high, _CMP_LT_OQ);
    // The least as the comparison took it: a NaN in row is never less, and min keeps the second
    // operand, least, for it.
    least->low = _mm256_min_pd(row.low, least->low);
    least->high = _mm256_min_pd(row.high, least->high);
    at->low = _mm256_blendv_pd(at->low, position.low, less_low);
    at->high = _mm256_blendv_pd(at->high, position.high, less_high);
}

__attribute__((target("avx2"), always_inline)) inline ChunkLeast chunk_least(const double* margins, int32_t lo,
                                                                             int32_t hi)
{
    ChunkLeast even{margin_row(margins, lo), MarginRow{_mm256_set1_pd(lo), _mm256_set1_pd(lo)}};
    ChunkLeast odd = even;
    int32_t m = lo + 1;
    for (; m + 1 < hi; m += 2) {
        const __m256d odd_at = _mm256_set1_pd(m), even_at = _mm256_set1_pd(m + 1);
        take_less(&odd.least, &odd.at, margin_row(margins, m), MarginRow{odd_at, odd_at});
        take_less(&even.least, &even.at, margin_row(margins, m + 1), MarginRow{even_at, even_at});
    }
    if (m < hi) {
        const __m256d odd_at = _mm256_set1_pd(m);
        take_less(&odd.least, &odd.at, margin_row(margins, m), MarginRow{odd_at, odd_at});
    }
    take_less(&even.least, &even.at, odd.least, odd.at);
    return even;
}

// Up to this many chunks are ranked in each lane, for seeds from twice as many chunks as the
// neighbours, the least of them: a chunk's least is then the least of half as many references, and
// the neighbours' seeds come nearer the nearest (their farthest near the class's 14th nearest of
// 770 for 10 neighbours, against the 27th from one chunk per neighbour).
constexpr int32_t kMostRankedChunks = 32;

// Bit w set where the chunk's least ranks below `seeds` among the chunks' least in lane w, equal
// margins ordered by chunk.
__attribute__((target("avx2"))) uint32_t ranked_below(const ChunkLeast* chunks, int32_t count, int32_t c,
                                                       int32_t seeds)
{
    __m256i below_low = _mm256_setzero_si256(), below_high = below_low;
    const MarginRow& own = chunks[c].least;
    for (int32_t d = 0; d < count; ++d) {
        const MarginRow& other = chunks[d].least;
        // A comparison's true lanes are all ones, -1 as an integer.
        const __m256d low = d < c ? _mm256_cmp_pd(other.low, own.low, _CMP_LE_OQ)
                                  : _mm256_cmp_pd(other.low, own.low, _CMP_LT_OQ);
        const __m256d high = d < c ? _mm256_cmp_pd(other.high, own.high, _CMP_LE_OQ)
                                   : _mm256_cmp_pd(other.high, own.high, _CMP_LT_OQ);
        below_low = _mm256_sub_epi64(below_low, _mm256_castpd_si256(low));
        below_high = _mm256_sub_epi64(below_high, _mm256_castpd_si256(high));
    }
    const __m256i limit = _mm256_set1_epi64x(seeds);
    return static_cast<uint32_t>(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(limit, below_low)))) |
           static_cast<uint32_t>(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(limit, below_high)))) << 4;
}

// The pairs of a chunk's least in the lanes of `lanes`, added to the seeds (checked first when they
// might not fit) and marked decided; returns how many.
__attribute__((target("avx2"))) int32_t take_seeds(Block* k, const ChunkLeast& chunk, uint32_t lanes, double* margins,
                                                int32_t r0, const double* tile_features, int32_t start,
                                                PairBatch* seeds)
{
    const Shared& s = *k->shared;
    if (seeds->count + kQueriesPerBlock > kMostDoubts)
        check_batch(k, seeds);
    double at[kQueriesPerBlock];
    _mm256_storeu_pd(at, chunk.at.low);
    _mm256_storeu_pd(at + 4, chunk.at.high);
    const uint32_t lanes_taken = lanes;
    for (; lanes != 0; lanes &= lanes - 1) {
        const int32_t w = __builtin_ctz(lanes);
        const int32_t m = static_cast<int32_t>(at[w]);
        margins[static_cast<int64_t>(m) * kQueriesPerBlock + w] = kDecided;
        seeds->lanes[seeds->count] = w;
        seeds->features[seeds->count] = features_at(s, tile_features, start, r0 + m);
        seeds->columns[seeds->count++] = s.scan_columns[r0 + m];
    }
    return __builtin_popcount(lanes_taken);
}

// The seeds of the run of class b at scan positions r0 .. r1 (of a tile from `start`, its features
// copied to tile_features), whose margins start at r0, marked decided in the margins, after `seen`
// of the class's references met before: about as many as the run holds of the class's nearest,
// Num_Neighbors n / (seen + n) of its n (a class whose references two tiles share is seeded about
// once in all). Returns how many pairs it checked.
__attribute__((target("avx2"))) int32_t seed_run(Block* k, const EstimateBounds& bounds, int32_t b, int32_t r0,
                                              int32_t r1, int32_t seen, double* margins, const double* tile_features,
                                              int32_t start)
{
    const Shared& s = *k->shared;
    const int32_t* columns = s.scan_columns + r0;
    const int32_t n = r1 - r0;
    // The query itself would be its lane's first seed, at distance 0, and leave the list a seed short.
    for (int32_t w = 0; w < k->in_block; ++w) {
        const int32_t self = k->self[w];
        if (self < 0 || s.class_of[self] != b)
            continue;
        const int32_t* at = std::lower_bound(columns, columns + n, self);
        if (at != columns + n && *at == self)
            margins[(at - columns) * kQueriesPerBlock + w] = kDecided;
    }
    const MarginRow limits = limits_row(k, bounds, b);
    const int32_t K = s.p->Num_Neighbors;
    const int32_t wanted = static_cast<int32_t>((static_cast<int64_t>(K) * n + seen + n - 1) / (seen + n));
    const bool ranked = K <= kMostRankedChunks / 2;
    const int32_t chunks = std::min(ranked ? 2 * K : wanted, n);
    ChunkLeast least[kMostRankedChunks];
    PairBatch seeds;
    seeds.count = 0;
    seeds.b = b;
    int32_t checked = 0;
    for (int32_t c = 0; c < chunks; ++c) {
        const int32_t lo = static_cast<int32_t>(static_cast<int64_t>(n) * c / chunks);
        const int32_t hi = static_cast<int32_t>(static_cast<int64_t>(n) * (c + 1) / chunks);
        least[ranked ? c : 0] = chunk_least(margins, lo, hi);
        if (!ranked)
            checked += take_seeds(k, least[0], doubtful_lanes(least[0].least, limits), margins, r0, tile_features,
                                  start, &seeds);
    }
    for (int32_t c = 0; c < chunks && ranked; ++c)
        checked += take_seeds(k, least[c],
                              doubtful_lanes(least[c].least, limits) & ranked_below(least, chunks, c, wanted), margins,
                              r0, tile_features, start, &seeds);
    check_batch(k, &seeds);
    return checked;
}

// Pairs in doubt gathered before their exact sums: enough for batches of eight, few enough that the
// thresholds they lower soon rule out the pairs after them.
constexpr int32_t kDoubtsPerCheck = 16;

// The run of class b at r0 .. r1 in column order, against the thresholds as they stand, after its
// seeds' `checked` exact sums. Where the estimates cannot prune, these exact sums cost more than the
// exact scan: the pass stops once they come to more than one in kPairsPerDoubt pairs of the run
// (lanes in use), beyond kDoubtsToSpare, as the estimates in column order do. Returns where it
// stopped, the run's length unless it did.
__attribute__((target("avx2"))) int32_t decide_run(Block* k, const EstimateBounds& bounds, int32_t b, int32_t r0,
                                                   int32_t r1, int64_t checked, const double* margins,
                                                   const double* tile_features, int32_t start)
{
    const Shared& s = *k->shared;
    const int32_t* columns = s.scan_columns + r0;
    const int32_t n = r1 - r0;
    MarginRow limits = limits_row(k, bounds, b);
    PairBatch doubts;
    doubts.count = 0;
    doubts.b = b;
    for (int32_t m = 0; m < n; ++m) {
        // Most groups of four hold no doubt: one test for them.
        if ((m & 3) == 0 && m + 4 <= n && !any_doubtful(margins, m, limits)) {
            m += 3;
            continue;
        }
        uint32_t doubtful = doubtful_lanes(margin_row(margins, m), limits);
        for (; doubtful != 0; doubtful &= doubtful - 1) {
            doubts.lanes[doubts.count] = __builtin_ctz(doubtful);
            doubts.features[doubts.count] = features_at(s, tile_features, start, r0 + m);
            doubts.columns[doubts.count++] = columns[m];
        }
        if (doubts.count >= kDoubtsPerCheck) {
            checked += doubts.count;
            check_batch(k, &doubts);
            limits = limits_row(k, bounds, b);
            if (checked * kPairsPerDoubt > static_cast<int64_t>(m + 1) * k->in_block + kDoubtsToSpare * kPairsPerDoubt)
                return m + 1;
        }
    }
    check_batch(k, &doubts);
    return n;
}

// As offer, for the exact scan of the rest of a seeded run, which offers ties too: the seeds there
// that the lists hold already pass by.
void offer_unlisted(void* context, int32_t w, int32_t column, double distance)
{
    Block* k = static_cast<Block*>(context);
    const Shared& s = *k->shared;
    const int32_t b = s.class_of[column];
    const Candidate* list = k->lists + w * s.capacity + s.list_start[b];
    if (!holds(list, k->capacity[w * static_cast<int64_t>(s.p->Num_Classes) + b], column))
        offer(context, w, column, distance);
}

// The estimates of the tile's references at scan positions from .. to (the tile starts at `start`,
// the slice at `begin`): fresh runs seeded, the others by the estimates in column order. Returns
// where the exact scan takes over, `to` unless the estimates stopped on their doubts (`*stopped`).
int32_t estimate_runs(const Shared& s, const Worker& worker, Block* k, const EstimateScan& tile,
                      const double* tile_features, int32_t start, int32_t from, int32_t to, int32_t begin,
                      bool* stopped)
{
    const ClassNeighbourProblem& p = *s.p;
    const int32_t Fea_Dim = s.p->Fea_Dim;
    auto part = [&](int32_t a, int32_t z) {
        EstimateScan scan = tile;
        scan.centred = tile.centred + static_cast<int64_t>(a - start) * Fea_Dim;
        scan.norms = tile.norms + (a - start);
        scan.columns = tile.columns + (a - start);
        scan.count = z - a;
        if (tile.single_centred != nullptr)
            scan.single_centred = tile.single_centred + static_cast<int64_t>(a - start) * single_stride(Fea_Dim);
        return scan;
    };
    int32_t m = from;
    while (m < to) {
        int32_t end = run_end(s, m, to);
        const int32_t b = class_at(s, m);
        if (met_fresh(s, b, m, end, begin)) {
            for (int32_t a = m; a < end; a += kMarginReferences) {
                const int32_t z = std::min(end, a + kMarginReferences);
                estimate_margins(s.estimates, part(a, z), worker.margins);
                const int32_t checked = seed_run(k, tile.bounds, b, a, z, a - std::max(s.class_first[b], begin),
                                                 worker.margins, tile_features, start);
                const int32_t decided =
                    a + decide_run(k, tile.bounds, b, a, z, checked, worker.margins, tile_features, start);
                if (decided < z) {
                    // The rest of this part exactly, where seeds may follow a tie with their column.
                    ReferenceScan rest{p.X, Fea_Dim, s.scan_columns + decided, z - decided, k->block_queries,
                                       k->thresholds, nullptr, p.Num_Ref, CandidateSink{offer_unlisted, k},
                                       s.class_of, k->bounds, features_at(s, tile_features, start, decided)};
                    rest.offers_ties = true;
                    scan_references(s.lanes, rest);
                    *stopped = true;
                    return z;
                }
            }
        } else {
            // The runs after it that are not fresh either go with it.
            while (end < to && !met_fresh(s, class_at(s, end), end, run_end(s, end, to), begin))
                end = run_end(s, end, to);
            const int32_t done = m + estimate_references(s.estimates, part(m, end));
            if (done < end) {
                *stopped = true;
                return done;
            }
        }
        m = end;
    }
    return to;
}


// One tile of queries against the scan's references from position `begin` to `end`, their
// candidates left in the worker's blocks.
void scan_tile(const Shared& s, Worker& worker, int64_t tile, int32_t begin, int32_t end)
{
    const ClassNeighbourProblem& p = *s.p;
    const int64_t first_block = first_block_of_tile(s.shape, tile);
    const int32_t blocks = blocks_of_tile(s, tile);
    for (int32_t b = 0; b < blocks; ++b) {
        const int32_t first = static_cast<int32_t>((first_block + b) * kQueriesPerBlock);
        start_block(&worker.blocks[b], first, std::min(kQueriesPerBlock, p.Num_y_t - first));
    }
    for (int32_t start = begin; start < end; start += s.shape.tile_references) {
        const int32_t count = std::min(s.shape.tile_references, end - start);
        // Centred once for the call, or else by this tile of queries when a block first takes
        // the estimates.
        const double* tile_centred = s.centred_once ? s.centred + static_cast<int64_t>(start) * p.Fea_Dim : worker.tile_centred;
        const double* tile_norms = s.centred_once ? s.centred_norms + start : worker.tile_norms;
        const float* tile_single =
            s.centred_once ? s.centred_single + static_cast<int64_t>(start) * single_stride(p.Fea_Dim) : worker.tile_single;
        bool centred = s.centred_once, rounded = s.centred_once;
        double largest_norm = s.centred_once ? s.tile_largest[start / s.shape.tile_references] : 0.0;
        const double* tile_features =
            s.centred_once ? s.grouped + static_cast<int64_t>(start) * p.Fea_Dim : worker.tile_features;
        if (!s.centred_once)
            gather_tile(s, start, count, worker.tile_features);
        for (int32_t m = 0; m < count && !s.limited; ++m)
            worker.tile_classes[m] = class_at(s, start + m);
        // The scan meets the classes one after another: a tile holds a few of them.
        const int32_t first_class = class_at(s, start), last_class = class_at(s, start + count - 1);
        for (int32_t b = 0; b < blocks; ++b) {
            Block* k = &worker.blocks[b];
            // The thresholds only come down, so bounds brought up to date once a tile stay bounds.
            for (int32_t w = 0; w < k->in_block; ++w)
                k->bounds[w] = largest_threshold(k, w, first_class, last_class);
            const int64_t offers_before = k->offers, doubts_before = k->doubts;
            // Whether every lane's thresholds are distances already, none still +Inf.
            const bool lists_full =
                std::all_of(k->bounds, k->bounds + k->in_block, [](double bound) { return bound < kInfinity; });
            bool estimated = false, single = false;
            if (k->tiles_to_wait > 0)
                --k->tiles_to_wait;
            else if (k->estimating && s.estimates != EstimateLanes::None && !s.limited) {
                if (!centred) {
                    largest_norm = centre_tile(s, tile_features, count, worker.tile_centred, worker.tile_norms);
                    centred = true;
                }
                const bool offer_single = s.single && !worker.single_stopped;
                const TileEstimates chosen = tile_estimates(s.bounds, offer_single ? &s.single_bounds : nullptr,
                                                             largest_norm, k->largest_norm, k->bounds, k->in_block);
                single = chosen == TileEstimates::Single;
                estimated = chosen != TileEstimates::None;
            }
            if (single && !rounded) {
                round_references_to_single(worker.tile_centred, count, p.Fea_Dim, worker.tile_single);
                rounded = true;
            }
            int32_t done = 0;
            bool stopped = false;
            if (estimated) {
                TileDoubts doubts{k, start, tile_features};
                EstimateScan scan{tile_centred, tile_norms, worker.tile_positions, count, p.Fea_Dim,
                                  k->block_centred, k->block_norms, k->thresholds, worker.tile_classes,
                                  single ? s.single_bounds : s.bounds, DoubtSink{check_exactly, &doubts},
                                  kPairsPerDoubt, k->in_block};
                if (single) {
                    scan.single_centred = tile_single;
                    scan.single_block_centred = k->single_centred;
                }
                done = estimate_runs(s, worker, k, scan, tile_features, start, start, start + count, begin, &stopped) -
                       start;
            }
            if (done < count)
                scan_references(s.lanes, ReferenceScan{p.X, p.Fea_Dim, s.scan_columns + start + done, count - done,
                                                       k->block_queries, k->thresholds, s.limited ? k->rows : nullptr,
                                                       p.Num_Ref, CandidateSink{offer, k}, s.class_of, k->bounds,
                                                       features_at(s, tile_features, start, start + done)});
            // Lists full from the start of the tile and most doubts not offered: they came of
            // float32's band, not of thresholds still high, and double's narrower band may
            // resolve them.
            const int64_t offered = k->offers - offers_before;
            if (stopped && single && lists_full && k->doubts - doubts_before > 2 * offered) {
                worker.single_stopped = true;
            } else if (stopped) {
                k->tiles_to_wait = k->wait_after_stop;
                k->wait_after_stop = std::min(2 * k->wait_after_stop, kMostTilesBetweenTries);
            } else if (estimated) {
                k->wait_after_stop = 1;
            } else {
                k->estimating = kOffersPerPairForEstimates * (k->offers - offers_before) <
                                static_cast<int64_t>(count) * k->in_block;
            }
        }
    }
}

void search_tile(const Shared& s, Worker& worker, int64_t tile)
{
    scan_tile(s, worker, tile, 0, s.scan_count);
    for (int32_t b = 0; b < blocks_of_tile(s, tile); ++b)
        for (int32_t w = 0; w < worker.blocks[b].in_block; ++w)
            finish_query(&worker.blocks[b], w, worker);
}

// With fewer tiles of queries than threads, each tile's references are cut into slices, one
// thread each, which keep candidates of their own (each from its own slice, so none is any
// other's); their union holds every class's nearest, which the first slice's lists then keep.
// The lists are those of one scan: the order of distance and column is total.
int32_t slices_per_tile(const ClassNeighbourProblem& p, const SearchShape& shape)
{
    if (is_limited(p) || shape.tiles >= shape.threads)
        return 1;
    return static_cast<int32_t>(std::max<int64_t>(1, std::min(shape.threads / shape.tiles, reference_tiles(p, shape))));
}

// Where slice `slice` of `slices` starts among the scan's positions: whole tiles of references.
int32_t slice_start(const Shared& s, int32_t slice, int32_t slices)
{
    const int64_t tiles = (static_cast<int64_t>(s.scan_count) + s.shape.tile_references - 1) / s.shape.tile_references;
    return static_cast<int32_t>(std::min<int64_t>(s.scan_count, tiles * slice / slices * s.shape.tile_references));
}

// Lane w's candidates of every slice of block b, each class's nearest kept in the first slice's
// lists, as one scan would have kept them.
void merge_slices(const Shared& s, const Worker* workers, int32_t slices, int32_t b, int32_t w)
{
    const ClassNeighbourProblem& p = *s.p;
    Block* into = &workers[0].blocks[b];
    for (int32_t c = 0; c < s.Num_Listed; ++c) {
        const int64_t at = w * static_cast<int64_t>(p.Num_Classes) + c;
        const int32_t room = into->wanted[at];
        Candidate* list = into->lists + w * s.capacity + s.list_start[c];
        int32_t size = into->capacity[at];
        for (int32_t slice = 1; slice < slices; ++slice) {
            const Block& from = workers[slice].blocks[b];
            const Candidate* other = from.lists + w * s.capacity + s.list_start[c];
            for (int32_t e = 0; e < from.capacity[at]; ++e)
                if (s.short_lists) {
                    keep_in_short_list(list, into->distances + w * s.capacity + s.list_start[c], &size, room,
                                       &into->farthest[at], other[e]);
                } else if (size < room) {
                    list[size++] = other[e];
                    std::push_heap(list, list + size, nearer);
                } else if (nearer(other[e], list[0])) {
                    replace_farthest(list, size, other[e]);
                }
        }
        into->capacity[at] = size;
    }
}

// Thread t: tiles of queries in turn, as long as any is left.
void search_tiles(void* context, int32_t t)
{
    Shared& s = *static_cast<Shared*>(context);
    Worker worker{};
    lay_out_worker(*s.p, s.shape, s.threads_memory + t * s.thread_bytes, &worker);
    for (int32_t b = 0; b < s.shape.blocks_per_tile; ++b)
        worker.blocks[b].shared = &s;
    for (;;) {
        const int64_t tile = s.next_tile.fetch_add(1, std::memory_order_relaxed);
        if (tile >= s.shape.tiles)
            return;
        search_tile(s, worker, tile);
    }
}

// Thread t: slice t % slices of tile t / slices, if there is one.
void search_slice(void* context, int32_t t)
{
    Shared& s = *static_cast<Shared*>(context);
    const int32_t slices = s.slices;
    if (t / slices >= s.shape.tiles)
        return;
    Worker worker{};
    lay_out_worker(*s.p, s.shape, s.threads_memory + t * s.thread_bytes, &worker);
    for (int32_t b = 0; b < s.shape.blocks_per_tile; ++b)
        worker.blocks[b].shared = &s;
    scan_tile(s, worker, t / slices, slice_start(s, t % slices, slices), slice_start(s, t % slices + 1, slices));
}

// Every tile's slices merged and its lists written, on the calling thread.
void finish_slices(const Shared& s)
{
    Worker workers[kMaxThreads];
    for (int32_t t = 0; t < s.shape.threads; ++t)
        lay_out_worker(*s.p, s.shape, s.threads_memory + t * s.thread_bytes, &workers[t], false);
    for (int64_t tile = 0; tile < s.shape.tiles; ++tile) {
        const Worker* first = workers + tile * s.slices;
        for (int32_t b = 0; b < blocks_of_tile(s, tile); ++b)
            for (int32_t w = 0; w < first->blocks[b].in_block; ++w) {
                merge_slices(s, first, s.slices, b, w);
                finish_query(&first->blocks[b], w, *first);
            }
    }
}

} // namespace

int32_t available_references(const ClassNeighbourProblem& p)
{
    return p.self != nullptr && p.Num_Ref > 0 ? p.Num_Ref - 1 : p.Num_Ref;
}

int32_t class_neighbour_rows(const ClassNeighbourProblem& p)
{
    const int64_t per_classes = static_cast<int64_t>(p.Num_Classes) * p.Num_Neighbors;
    return static_cast<int32_t>(std::min<int64_t>(p.List_Length, per_classes));
}

int64_t class_neighbour_workspace_bytes(const ClassNeighbourProblem& p, int32_t threads)
{
    const SearchShape shape = search_shape(p, threads);
    Shared s{};
    Worker worker{};
    return lay_out_shared(p, shape, nullptr, &s).used + shape.threads * lay_out_worker(p, shape, nullptr, &worker).used;
}

void class_neighbour_lists(const ClassNeighbourProblem& p, DistanceLanes lanes, EstimateLanes estimates,
                           EstimatePrecision precision, int32_t threads, void* workspace, double* IX)
{
    const int32_t Num_Rows = class_neighbour_rows(p);
    // Nothing to list: the queries may still number 2^31 - 1, so skip their loop.
    if (Num_Rows == 0 || p.Num_y_t == 0)
        return;
    Shared s{};
    s.p = &p;
    s.shape = search_shape(p, threads);
    s.lanes = lanes;
    s.estimates = estimates;
    s.bounds = estimate_bounds(p.Fea_Dim);
    s.limited = is_limited(p);
    // Float32 products exist for the AVX2 path alone.
    s.single = precision == EstimatePrecision::Single && estimates == EstimateLanes::Four && !s.limited;
    s.single_bounds = single_estimate_bounds(p.Fea_Dim);
    s.Num_Rows = Num_Rows;
    s.IX = IX;
    s.capacity = candidate_capacity(p);
    s.short_lists = has_short_lists(p);
    const int64_t shared_bytes = lay_out_shared(p, s.shape, workspace, &s).used;
    Worker worker{};
    s.thread_bytes = lay_out_worker(p, s.shape, nullptr, &worker).used;
    s.threads_memory = static_cast<char*>(workspace) + shared_bytes;
    list_classes(&s);
    run_on_threads(s.shape.pass_threads, decode_share, &s);
    place_shares(&s);
    run_on_threads(s.shape.pass_threads, group_share, &s);
    find_centre(&s);
    s.centred_once = centres_once(p, s.shape) && estimates != EstimateLanes::None;
    if (s.centred_once)
        run_on_threads(s.shape.centre_threads, centre_tiles, &s);
    s.slices = slices_per_tile(p, s.shape);
    if (s.slices > 1) {
        run_on_threads(s.shape.threads, search_slice, &s);
        finish_slices(s);
        return;
    }
    s.next_tile.store(0, std::memory_order_relaxed);
    run_on_threads(s.shape.threads, search_tiles, &s);
}

int64_t first_non_finite(const double* values, int64_t count)
{
    for (int64_t e = 0; e < count; ++e)
        if (!(values[e] - values[e] == 0.0))
            return e;
    return -1;
}

int32_t first_bad_self(const double* self, int32_t Num_y_t, int32_t Num_Ref)
{
    for (int32_t i = 0; i < Num_y_t; ++i)
        if (!(self[i] >= 1.0 && self[i] <= Num_Ref && self[i] == static_cast<double>(static_cast<int32_t>(self[i]))))
            return i;
    return -1;
}
