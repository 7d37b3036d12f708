#include "class_neighbour_lists.h"

#include <algorithm>
#include <limits>

#include "shared/class_label.h"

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

bool is_limited(const ClassNeighbourProblem& p)
{
    return p.List_Length < available_references(p);
}

// Carves the one allocation into the call's arrays, in a fixed order, each at a multiple of 64
// bytes from its start.
struct Workspace {
    char* next;
    int64_t used;
    template <typename T>
    T* take(int64_t count)
    {
        T* at = reinterpret_cast<T*>(next == nullptr ? nullptr : next + used);
        used += (count * static_cast<int64_t>(sizeof(T)) + 63) / 64 * 64;
        return at;
    }
};

// The call's state: the classes, their members, and the lists of the block's queries.
struct Search {
    const ClassNeighbourProblem* p;
    int32_t Num_Listed;          // distinct classes that Classes names
    int32_t* class_ids;          // their decoded labels, ascending (Num_Classes room)
    int32_t* class_of;           // every reference's class position, Num_Listed for none listed
    int32_t* member_start;       // Num_Listed + 2 offsets into members
    int32_t* cursor;             // Num_Listed + 1, while the members are sorted
    int32_t* members;            // each class's reference columns, ascending, then those of none
    int32_t* scan_columns;       // the columns the scan visits, ascending: those of listed classes,
    int32_t scan_count;          // or with a list limit every column
    int32_t* heap_start;         // Num_Listed + 1 offsets of each class's candidates
    Candidate* heaps;            // kQueriesPerBlock x capacity, a max-heap per class
    int32_t* capacity;           // kQueriesPerBlock x Num_Listed: candidates each class keeps
    int32_t* prefilled_to;       // kQueriesPerBlock x Num_Listed: last column taken before the scan
    int32_t* self;               // kQueriesPerBlock own columns, -1 for none
    double* thresholds;          // (Num_Listed + 1) x kQueriesPerBlock: each class's farthest kept
                                 // distance per lane, -Inf where it keeps none and for no class
    double* bounds;              // kQueriesPerBlock: the largest threshold of each lane
    double* block_queries;       // Fea_Dim x kQueriesPerBlock
    double* rows;                // kQueriesPerBlock x Num_Ref distances, with a list limit only
    double* scratch;             // Num_Ref, with a list limit only
    Candidate* merged;           // one query's candidates in list order
    int64_t heap_stride;
};

Workspace lay_out(const ClassNeighbourProblem& p, void* memory, Search* s)
{
    const int64_t capacity = candidate_capacity(p);
    const int64_t N = p.Num_Ref;
    Workspace w{static_cast<char*>(memory), 0};
    s->class_ids = w.take<int32_t>(p.Num_Classes);
    s->class_of = w.take<int32_t>(N);
    s->member_start = w.take<int32_t>(static_cast<int64_t>(p.Num_Classes) + 2);
    s->cursor = w.take<int32_t>(static_cast<int64_t>(p.Num_Classes) + 1);
    s->members = w.take<int32_t>(N);
    s->scan_columns = w.take<int32_t>(N);
    s->heap_start = w.take<int32_t>(static_cast<int64_t>(p.Num_Classes) + 1);
    s->heaps = w.take<Candidate>(kQueriesPerBlock * capacity);
    s->capacity = w.take<int32_t>(kQueriesPerBlock * static_cast<int64_t>(p.Num_Classes));
    s->prefilled_to = w.take<int32_t>(kQueriesPerBlock * static_cast<int64_t>(p.Num_Classes));
    s->self = w.take<int32_t>(kQueriesPerBlock);
    s->thresholds = w.take<double>((static_cast<int64_t>(p.Num_Classes) + 1) * kQueriesPerBlock);
    s->bounds = w.take<double>(kQueriesPerBlock);
    s->block_queries = w.take<double>(kQueriesPerBlock * static_cast<int64_t>(p.Fea_Dim));
    const bool limited = is_limited(p);
    s->rows = w.take<double>(limited ? kQueriesPerBlock * N : 0);
    s->scratch = w.take<double>(limited ? N : 0);
    s->merged = w.take<Candidate>(capacity);
    s->heap_stride = capacity;
    return w;
}

// Sorted distinct classes of the list, then every reference's position among them and each
// class's members in column order.
void group_references(Search* s)
{
    const ClassNeighbourProblem& p = *s->p;
    int32_t listed = 0;
    for (int32_t l = 0; l < p.Num_Classes; ++l)
        if (decode_class_label(p.Classes[l], &s->class_ids[listed]))
            ++listed;
    std::sort(s->class_ids, s->class_ids + listed);
    s->Num_Listed = static_cast<int32_t>(std::unique(s->class_ids, s->class_ids + listed) - s->class_ids);
    std::fill(s->member_start, s->member_start + s->Num_Listed + 2, 0);
    for (int32_t j = 0; j < p.Num_Ref; ++j) {
        int32_t id = 0;
        int32_t position = s->Num_Listed;
        if (decode_class_label(p.y_s[j], &id)) {
            const int32_t* found = std::lower_bound(s->class_ids, s->class_ids + s->Num_Listed, id);
            if (found != s->class_ids + s->Num_Listed && *found == id)
                position = static_cast<int32_t>(found - s->class_ids);
        }
        s->class_of[j] = position;
        ++s->member_start[position + 1];
    }
    s->heap_start[0] = 0;
    for (int32_t b = 0; b <= s->Num_Listed; ++b) {
        const int32_t size = s->member_start[b + 1];
        s->cursor[b] = s->member_start[b];
        s->member_start[b + 1] = s->member_start[b] + size;
        if (b < s->Num_Listed)
            s->heap_start[b + 1] = s->heap_start[b] + std::min(size, p.Num_Neighbors);
    }
    for (int32_t j = 0; j < p.Num_Ref; ++j)
        s->members[s->cursor[s->class_of[j]]++] = j;
    // With a list limit the samples of no class are scanned too, for the distances that fix where
    // the limited list ends.
    const bool every_column = is_limited(p);
    s->scan_count = 0;
    for (int32_t j = 0; j < p.Num_Ref; ++j)
        if (every_column || s->class_of[j] < s->Num_Listed)
            s->scan_columns[s->scan_count++] = j;
}

// Lane w's largest threshold over the listed classes.
double largest_threshold(const Search* s, int32_t w)
{
    double largest = -kInfinity;
    for (int32_t b = 0; b < s->Num_Listed; ++b)
        largest = std::max(largest, s->thresholds[threshold_at(b, w)]);
    return largest;
}

// Before the scan, each class of lane w keeps its first members in column order (the query
// itself left out), as many as it will keep at all; the scan then only replaces them.
void start_query(Search* s, int32_t w, int32_t query)
{
    const ClassNeighbourProblem& p = *s->p;
    const int32_t self = p.self == nullptr ? -1 : static_cast<int32_t>(p.self[query]) - 1;
    const double* features = p.X_t + static_cast<int64_t>(query) * p.Fea_Dim;
    s->self[w] = self;
    Candidate* heaps = s->heaps + w * s->heap_stride;
    int32_t* capacity = s->capacity + w * static_cast<int64_t>(p.Num_Classes);
    int32_t* prefilled_to = s->prefilled_to + w * static_cast<int64_t>(p.Num_Classes);
    for (int32_t b = 0; b < s->Num_Listed; ++b) {
        Candidate* heap = heaps + s->heap_start[b];
        const int32_t room = s->heap_start[b + 1] - s->heap_start[b];
        int32_t taken = 0;
        int32_t last = -1;
        for (int32_t m = s->member_start[b]; m < s->member_start[b + 1] && taken < room; ++m) {
            const int32_t j = s->members[m];
            last = j;
            if (j == self)
                continue;
            heap[taken++] = Candidate{reference_distance(p.X + static_cast<int64_t>(j) * p.Fea_Dim, features, p.Fea_Dim), j};
        }
        capacity[b] = taken;
        prefilled_to[b] = last;
        if (taken > 0)
            std::make_heap(heap, heap + taken, nearer);
        s->thresholds[threshold_at(b, w)] = taken > 0 ? heap[0].distance : -kInfinity;
    }
    s->bounds[w] = largest_threshold(s, w);
}

// A lane without a query is offered no reference: every threshold is -Inf.
void idle_lane(Search* s, int32_t w)
{
    for (int32_t b = 0; b < s->Num_Listed; ++b)
        s->thresholds[threshold_at(b, w)] = -kInfinity;
    s->bounds[w] = -kInfinity;
}

// Reference `column` at `distance` from lane w's query, nearer than the farthest candidate of its
// class (the threshold): it replaces that one. Columns arrive in ascending order, so a tie with
// the farthest never comes here. The query itself and the members taken before the scan are
// passed by.
void offer(void* context, int32_t w, int32_t column, double distance)
{
    Search* s = static_cast<Search*>(context);
    const int32_t b = s->class_of[column];
    const int64_t lane_classes = w * static_cast<int64_t>(s->p->Num_Classes);
    if (column == s->self[w] || column <= s->prefilled_to[lane_classes + b])
        return;
    const int32_t size = s->capacity[lane_classes + b];
    Candidate* heap = s->heaps + w * s->heap_stride + s->heap_start[b];
    const double lowered = heap[0].distance;
    replace_farthest(heap, size, Candidate{distance, column});
    s->thresholds[threshold_at(b, w)] = heap[0].distance;
    // The lane's bound only moves when its largest threshold came down.
    if (lowered == s->bounds[w])
        s->bounds[w] = largest_threshold(s, w);
}

// How many samples lane w's full list holds up to and including `key`.
int64_t listed_up_to(const Search* s, int32_t w, const Candidate& key)
{
    const double* row = s->rows + w * static_cast<int64_t>(s->p->Num_Ref);
    int64_t count = 0;
    for (int32_t j = 0; j < s->p->Num_Ref; ++j)
        count += (row[j] < key.distance) | ((row[j] == key.distance) & (j <= key.column));
    const int32_t self = s->self[w];
    if (self >= 0 && !nearer(key, Candidate{row[self], self}))
        --count;
    return count;
}

// The last entry of lane w's limited full list.
Candidate last_listed(const Search* s, int32_t w)
{
    const ClassNeighbourProblem& p = *s->p;
    const double* row = s->rows + w * static_cast<int64_t>(p.Num_Ref);
    const int32_t self = s->self[w];
    int32_t n = 0;
    for (int32_t j = 0; j < p.Num_Ref; ++j)
        if (j != self)
            s->scratch[n++] = row[j];
    std::nth_element(s->scratch, s->scratch + (p.List_Length - 1), s->scratch + n);
    const double distance = s->scratch[p.List_Length - 1];
    int32_t nearer_count = 0;
    for (int32_t j = 0; j < p.Num_Ref; ++j)
        nearer_count += j != self && row[j] < distance;
    // Among the samples at that distance, the list ends at the one that fills it, in column order.
    int32_t wanted = p.List_Length - nearer_count;
    for (int32_t j = 0;; ++j)
        if (j != self && row[j] == distance && --wanted == 0)
            return Candidate{distance, j};
}

// Lane w's candidates in list order, written as column `query` of IX with its filling rows.
void finish_query(Search* s, int32_t w, int32_t query, int32_t Num_Rows, double* IX)
{
    const ClassNeighbourProblem& p = *s->p;
    const Candidate* heaps = s->heaps + w * s->heap_stride;
    int32_t* capacity = s->capacity + w * static_cast<int64_t>(p.Num_Classes);
    int32_t count = 0;
    for (int32_t b = 0; b < s->Num_Listed; ++b)
        for (int32_t c = 0; c < capacity[b]; ++c)
            s->merged[count++] = heaps[s->heap_start[b] + c];
    std::sort(s->merged, s->merged + count, nearer);
    // With a list limit, the candidates beyond the limited full list's end drop out.
    if (count > 0 && is_limited(p) && listed_up_to(s, w, s->merged[count - 1]) > p.List_Length) {
        const Candidate end = last_listed(s, w);
        while (count > 0 && nearer(end, s->merged[count - 1]))
            --count;
    }
    double* column = IX + static_cast<int64_t>(query) * Num_Rows;
    for (int32_t r = 0; r < count; ++r)
        column[r] = static_cast<double>(s->merged[r].column) + 1.0;
    if (count == Num_Rows)
        return;
    // Count what each class has listed, to find a class with all Num_Neighbors of its own.
    std::fill(capacity, capacity + s->Num_Listed, 0);
    for (int32_t r = 0; r < count; ++r)
        ++capacity[s->class_of[s->merged[r].column]];
    int32_t filler = -1;
    for (int32_t r = count - 1; r >= 0 && filler < 0; --r)
        if (capacity[s->class_of[s->merged[r].column]] == p.Num_Neighbors)
            filler = s->merged[r].column;
    if (filler < 0) {
        // No class has all it needs, so the rows left are rows of the limited full list that hold
        // samples of no listed class: there is one besides the query.
        const int32_t* unlisted = s->members + s->member_start[s->Num_Listed];
        filler = unlisted[0] == s->self[w] ? unlisted[1] : unlisted[0];
    }
    for (int32_t r = count; r < Num_Rows; ++r)
        column[r] = static_cast<double>(filler) + 1.0;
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

int64_t class_neighbour_workspace_bytes(const ClassNeighbourProblem& p)
{
    Search s{};
    return lay_out(p, nullptr, &s).used;
}

void class_neighbour_lists(const ClassNeighbourProblem& p, DistanceLanes lanes, void* workspace, double* IX)
{
    const int32_t Num_Rows = class_neighbour_rows(p);
    // Nothing to list: the queries may still number 2^31 - 1, so skip their loop.
    if (Num_Rows == 0)
        return;
    Search s{};
    s.p = &p;
    lay_out(p, workspace, &s);
    group_references(&s);
    // References of no listed class are never candidates.
    std::fill(s.thresholds + threshold_at(s.Num_Listed, 0), s.thresholds + threshold_at(s.Num_Listed + 1, 0),
              -kInfinity);
    const bool limited = is_limited(p);
    // 64 bits: the last block may end beyond 2^31 - 1.
    for (int64_t block = 0; block < p.Num_y_t; block += kQueriesPerBlock) {
        const int32_t first = static_cast<int32_t>(block);
        const int32_t in_block = std::min(kQueriesPerBlock, p.Num_y_t - first);
        interleave_query_block(p.X_t, p.Fea_Dim, first, in_block, s.block_queries);
        for (int32_t w = 0; w < kQueriesPerBlock; ++w) {
            if (w < in_block)
                start_query(&s, w, first + w);
            else
                idle_lane(&s, w);
        }
        // One pass in column order, so the references stream from memory as they lie; each meets
        // the threshold of its own class, behind the lanes' bounds.
        scan_references(lanes, ReferenceScan{p.X, p.Fea_Dim, s.scan_columns, s.scan_count, s.block_queries,
                                             s.thresholds, limited ? s.rows : nullptr, p.Num_Ref,
                                             CandidateSink{offer, &s}, s.class_of, s.bounds});
        for (int32_t w = 0; w < in_block; ++w)
            finish_query(&s, w, first + w, Num_Rows, IX);
    }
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
