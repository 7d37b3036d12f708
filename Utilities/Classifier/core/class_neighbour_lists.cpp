#include "class_neighbour_lists.h"

#include <algorithm>
#include <atomic>
#include <emmintrin.h>
#include <limits>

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

// The scanned references centred, their norms beside them and (for float32 estimates) rounded, once
// per call where there are several blocks of queries, and so several tiles of them to meet every
// reference, and the copy takes at most kMostCentredBytes: otherwise each tile of queries centres
// each tile of references afresh. The values are the same either way. The bound is about a
// last-level cache: it keeps the gain where the tiles are met most often (4% at 10,000 x 10,000
// x 64), while a large reference set's call, or a server's part, needs little beyond its inputs.
constexpr int64_t kMostCentredBytes = int64_t{32} << 20;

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

// What the references centred once per call hold (never with a list limit, which takes no
// estimates): nothing; everything the estimates read; or, where that passes kMostCentredBytes,
// all but the centred doubles, which float32 estimates never read (a tile that takes double ones
// is centred afresh). At 100,000 x 64 the float32 copy's 26 MB took 5% off the search on one
// thread and 3% on six (AVX2), where every tile of queries had centred every reference anew.
enum class CentredCopy { None, Full, Rounded };

CentredCopy centred_copy(const ClassNeighbourProblem& p, const SearchShape& shape)
{
    const int64_t rounded =
        (static_cast<int64_t>(sizeof(double)) + static_cast<int64_t>(sizeof(float)) * single_stride(p.Fea_Dim)) * p.Num_Ref +
        static_cast<int64_t>(sizeof(double)) * reference_tiles(p, shape);
    const int64_t full = rounded + static_cast<int64_t>(sizeof(double)) * p.Fea_Dim * p.Num_Ref;
    if (is_limited(p) || shape.blocks <= 1)
        return CentredCopy::None;
    return full <= kMostCentredBytes ? CentredCopy::Full : rounded <= kMostCentredBytes ? CentredCopy::Rounded : CentredCopy::None;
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
    int32_t* cursors;      // pass_threads rows of Num_Listed + 2, each on lines of its own: each one's
                           // count of every class's members in its share, then its scan position
    int32_t unlisted[2];   // the first two columns of no listed class, -1 past the last
    int32_t* scan_columns; // the columns the scan visits, ascending: those of listed classes,
    int32_t scan_count;    // or with a list limit every column
    int32_t* list_start;   // Num_Listed + 1 offsets of each class's candidates
    bool short_lists;      // of at most kMostShortListNeighbours each, else max-heaps
    double* centre;        // Fea_Dim: the scanned references' mean, for the estimates
    bool centred_once;     // whether the next four hold every scanned reference, else none
    bool rounded_once;     // whether the last three do, float32 estimates served (centred_once false)
    double* centred;       // Fea_Dim x Num_Ref: the scanned references centred, in scan order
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
    double* scratch;        // Num_Ref, with a list limit only
    double* tile_centred;   // Fea_Dim x tile_references
    double* tile_norms;     // tile_references
    float* tile_single;     // tile_centred in float32, where the estimates may take it
    // Whether float32 estimates left too many in doubt for one of its blocks: double for all of
    // them from then on, as the data that did so is likely the others' too.
    bool single_stopped;
};

// Each pass thread's counts and scan position, Num_Classes + 2 of them, start a cache line of their
// own: the pass changes them at every reference, and threads that shared a line would wait on each
// other for it at every change (four times as long, measured on 10,000,000 references).
constexpr int64_t kCursorsPerLine = kWorkspaceLine / static_cast<int64_t>(sizeof(int32_t));
int64_t cursor_stride(const ClassNeighbourProblem& p)
{
    return (static_cast<int64_t>(p.Num_Classes) + 2 + kCursorsPerLine - 1) / kCursorsPerLine * kCursorsPerLine;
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
    s->centre = w.take<double>(p.Fea_Dim);
    const CentredCopy copy = centred_copy(p, shape);
    const int64_t once = copy == CentredCopy::None ? 0 : N;
    s->centred = w.take<double>(copy == CentredCopy::Full ? N * p.Fea_Dim : 0);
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
    worker->scratch = w.take<double>(limited ? N : 0);
    const int64_t tile = limited ? 0 : shape.tile_references;
    worker->tile_centred = w.take<double>(tile * p.Fea_Dim);
    worker->tile_norms = w.take<double>(tile);
    worker->tile_single = w.take<float>(tile * single_stride(p.Fea_Dim));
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

// Thread t's share, in column order, in one pass over its labels: its class positions, how many of
// each class it holds, and the columns it gives the scan, written from the share's own start. They
// stand there in place unless an earlier share holds columns the scan passes by (group_share).
void decode_share(void* context, int32_t t)
{
    Shared* s = static_cast<Shared*>(context);
    const ClassNeighbourProblem& p = *s->p;
    const int32_t first = share_start(*s, t);
    const int32_t last = share_start(*s, t + 1);
    const int32_t bound = scan_bound(*s);
    const LabelDecoder decoder = label_decoder(*s);
    const double* labels = p.y_s;
    int32_t* class_of = s->class_of;
    int32_t* counts = cursors_of(*s, t);
    std::fill(counts, counts + s->Num_Listed + 1, 0);
    int32_t* scan = s->scan_columns + first;
    int32_t scanned = 0;
    for (int32_t j = first; j < last; ++j) {
        const int32_t position = class_position(decoder, labels[j]);
        class_of[j] = position;
        ++counts[position];
        scan[scanned] = j;
        scanned += position < bound;
    }
}

// The class sizes, where each thread's columns stand in the scan's order (the scan's columns then
// stand in column order, whatever the threads), and the first columns of no listed class; returns
// whether some thread's columns must move there.
bool place_shares(Shared* s)
{
    const ClassNeighbourProblem& p = *s->p;
    const int32_t unlisted = s->Num_Listed;
    int32_t scan_count = 0;
    bool moved = false;
    for (int32_t t = 0; t < s->shape.pass_threads; ++t) {
        int32_t* cursors = cursors_of(*s, t);
        cursors[unlisted + 1] = scan_count;
        moved = moved || scan_count != share_start(*s, t);
        scan_count += share_start(*s, t + 1) - share_start(*s, t) - (s->limited ? 0 : cursors[unlisted]);
    }
    s->scan_count = scan_count;
    s->list_start[0] = 0;
    for (int32_t b = 0; b <= unlisted; ++b) {
        int32_t size = 0;
        for (int32_t t = 0; t < s->shape.pass_threads; ++t)
            size += cursors_of(*s, t)[b];
        s->class_sizes[b] = size;
        if (b < unlisted)
            s->list_start[b + 1] = s->list_start[b] + std::min(size, p.Num_Neighbors);
    }
    // Only the shares that hold some are read.
    int32_t found = 0;
    s->unlisted[0] = s->unlisted[1] = -1;
    for (int32_t t = 0; t < s->shape.pass_threads && found < 2; ++t)
        for (int32_t j = share_start(*s, t); j < share_start(*s, t + 1) && found < 2 && cursors_of(*s, t)[unlisted] > 0; ++j)
            if (s->class_of[j] == unlisted)
                s->unlisted[found++] = j;
    return moved;
}

// Thread t's columns of the scan written where place_shares put them, unless they stand there.
// Each thread writes its own range of them alone (so no write past it, as decode_share's may) and
// reads only the classes.
void group_share(void* context, int32_t t)
{
    Shared* s = static_cast<Shared*>(context);
    const int32_t first = share_start(*s, t);
    const int32_t bound = scan_bound(*s);
    int32_t* scan = s->scan_columns + cursors_of(*s, t)[s->Num_Listed + 1];
    if (scan == s->scan_columns + first)
        return;
    for (int32_t j = first; j < share_start(*s, t + 1); ++j)
        if (s->class_of[j] < bound)
            *scan++ = j;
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

// Lane w's largest threshold over the listed classes.
double largest_threshold(const Block* k, int32_t w)
{
    double largest = -kInfinity;
    for (int32_t b = 0; b < k->shared->Num_Listed; ++b)
        largest = std::max(largest, k->thresholds[threshold_at(b, w)]);
    return largest;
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
    k->bounds[w] = largest_threshold(k, w);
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

// Reference `column` at `distance` from lane w's query, nearer than the farthest candidate of its
// class (the threshold): it joins a class's list that is not yet full and otherwise replaces that
// one. Columns arrive in ascending order, so a tie with the farthest never comes here. The query
// itself is passed by.
void offer(void* context, int32_t w, int32_t column, double distance)
{
    Block* k = static_cast<Block*>(context);
    const Shared& s = *k->shared;
    const int32_t b = s.class_of[column];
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

// References the estimates leave in doubt: their exact distances decide, in the order given, as in
// the exact scan. The query itself and idle lanes need none.
void check_exactly(void* context, const int32_t* lanes, const int32_t* columns, int32_t count)
{
    Block* k = static_cast<Block*>(context);
    const Shared& s = *k->shared;
    const ClassNeighbourProblem& p = *s.p;
    const double* references[kMostDoubts];
    const double* queries[kMostDoubts];
    int32_t kept[kMostDoubts];
    int32_t n = 0;
    for (int32_t e = 0; e < count; ++e) {
        const int32_t w = lanes[e];
        const int32_t column = columns[e];
        if (w >= k->in_block || column == k->self[w])
            continue;
        references[n] = p.X + static_cast<int64_t>(column) * p.Fea_Dim;
        queries[n] = p.X_t + static_cast<int64_t>(k->first + w) * p.Fea_Dim;
        kept[n++] = e;
    }
    k->doubts += n;
    double distances[kMostDoubts];
    reference_distances(s.lanes, references, queries, n, p.Fea_Dim, distances);
    for (int32_t e = 0; e < n; ++e) {
        const int32_t w = lanes[kept[e]];
        const int32_t column = columns[kept[e]];
        if (distances[e] < k->thresholds[threshold_at(s.class_of[column], w)])
            offer(context, w, column, distances[e]);
    }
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
    std::sort(merged, merged + count, nearer);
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

// The tile's references centred into `centred` and their norms into `norms`, in scan order;
// returns their largest norm.
double centre_tile(const Shared& s, int32_t start, int32_t count, double* centred, double* norms)
{
    const ClassNeighbourProblem& p = *s.p;
    double largest = 0.0;
    for (int32_t m = 0; m < count; ++m) {
        const double* x = p.X + static_cast<int64_t>(s.scan_columns[start + m]) * p.Fea_Dim;
        const double norm = centre_features(x, s.centre, p.Fea_Dim, centred + static_cast<int64_t>(m) * p.Fea_Dim);
        norms[m] = norm;
        largest = norm > largest || norm != norm ? norm : largest;
    }
    return largest;
}

// Thread t's share of the tiles of references centred once for the call, and rounded to float32
// where the estimates may take it; without a copy of the centred doubles, a tile of them stands in
// thread t's own workspace until it is rounded.
void centre_tiles(void* context, int32_t t)
{
    Shared* s = static_cast<Shared*>(context);
    const int32_t F = s->p->Fea_Dim;
    const int64_t size = s->shape.tile_references;
    const int64_t tiles = (s->scan_count + size - 1) / size;
    Worker worker{};
    lay_out_worker(*s->p, s->shape, s->threads_memory + t * s->thread_bytes, &worker, false);
    const int32_t threads = s->shape.centre_threads;
    for (int64_t tile = tiles * t / threads; tile < tiles * (t + 1) / threads; ++tile) {
        const int64_t start = tile * size;
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(size, s->scan_count - start));
        double* centred = s->centred_once ? s->centred + start * F : worker.tile_centred;
        s->tile_largest[tile] = centre_tile(*s, static_cast<int32_t>(start), count, centred, s->centred_norms + start);
        if (s->single)
            round_references_to_single(centred, count, F, s->centred_single + start * single_stride(F));
    }
}

// One tile of queries against every tile of references, each tile of references read once for all
// the blocks: through the estimates where they can rule out most of it, else the exact scan. Both
// visit the references in column order and ask the exact distance of every reference they do not
// rule out, so the lists are the same either way.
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
        // Centred once for the call (perhaps without the doubles), or else by this tile of queries
        // when a block first takes the estimates (double ones, without the doubles).
        const bool once = s.centred_once || s.rounded_once;
        const double* tile_centred = s.centred_once ? s.centred + static_cast<int64_t>(start) * p.Fea_Dim : worker.tile_centred;
        const double* tile_norms = once ? s.centred_norms + start : worker.tile_norms;
        const float* tile_single =
            once ? s.centred_single + static_cast<int64_t>(start) * single_stride(p.Fea_Dim) : worker.tile_single;
        bool normed = once, centred = s.centred_once, rounded = once;
        double largest_norm = once ? s.tile_largest[start / s.shape.tile_references] : 0.0;
        for (int32_t b = 0; b < blocks; ++b) {
            Block* k = &worker.blocks[b];
            // The thresholds only come down, so bounds brought up to date once a tile stay bounds.
            for (int32_t w = 0; w < k->in_block; ++w)
                k->bounds[w] = largest_threshold(k, w);
            const int64_t offers_before = k->offers, doubts_before = k->doubts;
            // Whether every lane's thresholds are distances already, none still +Inf.
            const bool lists_full =
                std::all_of(k->bounds, k->bounds + k->in_block, [](double bound) { return bound < kInfinity; });
            bool estimated = false, single = false;
            if (k->tiles_to_wait > 0)
                --k->tiles_to_wait;
            else if (k->estimating && s.estimates != EstimateLanes::None && !s.limited) {
                if (!normed) {
                    largest_norm = centre_tile(s, start, count, worker.tile_centred, worker.tile_norms);
                    normed = centred = true;
                }
                const bool offer_single = s.single && !worker.single_stopped;
                const TileEstimates chosen = tile_estimates(s.bounds, offer_single ? &s.single_bounds : nullptr,
                                                             largest_norm, k->largest_norm, k->bounds, k->in_block);
                single = chosen == TileEstimates::Single;
                estimated = chosen != TileEstimates::None;
            }
            if (estimated && !single && !centred) {
                centre_tile(s, start, count, worker.tile_centred, worker.tile_norms);
                centred = true;
            }
            if (single && !rounded) {
                round_references_to_single(worker.tile_centred, count, p.Fea_Dim, worker.tile_single);
                rounded = true;
            }
            int32_t done = 0;
            if (estimated) {
                EstimateScan scan{tile_centred, tile_norms, s.scan_columns + start, count, p.Fea_Dim,
                                  k->block_centred, k->block_norms, k->thresholds, s.class_of,
                                  single ? s.single_bounds : s.bounds, DoubtSink{check_exactly, k}, kPairsPerDoubt,
                                  k->in_block};
                if (single) {
                    scan.single_centred = tile_single;
                    scan.single_block_centred = k->single_centred;
                }
                done = estimate_references(s.estimates, scan);
            }
            if (done < count)
                scan_references(s.lanes, ReferenceScan{p.X, p.Fea_Dim, s.scan_columns + start + done, count - done,
                                                       k->block_queries, k->thresholds, s.limited ? k->rows : nullptr,
                                                       p.Num_Ref, CandidateSink{offer, k}, s.class_of, k->bounds});
            // Lists full from the start of the tile and most doubts not offered: they came of
            // float32's band, not of thresholds still high, and double's narrower band may
            // resolve them.
            const int64_t offered = k->offers - offers_before;
            if (estimated && done < count && single && lists_full && k->doubts - doubts_before > 2 * offered) {
                worker.single_stopped = true;
            } else if (estimated && done < count) {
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
    if (place_shares(&s))
        run_on_threads(s.shape.pass_threads, group_share, &s);
    find_centre(&s);
    const CentredCopy copy = estimates == EstimateLanes::None ? CentredCopy::None : centred_copy(p, s.shape);
    s.centred_once = copy == CentredCopy::Full;
    s.rounded_once = copy == CentredCopy::Rounded && s.single;
    if (s.centred_once || s.rounded_once)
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
