/*
 * Prepares one set of references and queries, then times three things on it: the estimate kernel,
 * OpenBLAS products of the same shape, and a bare multiply-add loop that needs no data. All
 * centring, blocking and rounding happens once in make_estimate_floor_data, outside the timed
 * regions, and the timing functions only read the result. The two product timers call through
 * file-level pointers, so load_openblas must have returned true before either runs.
 */
#include "estimate_floor.h"

#include <dlfcn.h>
#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

#include "core/reference_distances.h"

namespace {

// Fortran BLAS takes every argument by address, so even the scalars one and zero need named
// variables at the call.
typedef void (*Dgemm)(const char*, const char*, const int*, const int*, const int*, const double*, const double*,
                      const int*, const double*, const int*, const double*, double*, const int*);
typedef void (*Sgemm)(const char*, const char*, const int*, const int*, const int*, const float*, const float*,
                      const int*, const float*, const int*, const float*, float*, const int*);
// Null until load_openblas fills them. After a failed load one may be set and the other not, so
// only its return value tells whether they can be called.
Dgemm dgemm = nullptr;
Sgemm sgemm = nullptr;

template <typename Work>
double seconds_of(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The scan needs a sink for doubtful pairs; this one discards them, so the timing holds no work of
// a receiver.
void no_doubts(void*, const int32_t*, const int32_t*, int32_t) {}

constexpr int32_t kBlocksPerTile = 16;
// Counted in doubles for both precisions: 32 features give 131072 / (8 * 32) = 512 references per
// tile.
constexpr int64_t kTileBytes = 128 * 1024;

// Twelve independent chains: more than the multiply-adds in flight on any current core.
constexpr int32_t kChains = 12;
// 16,777,216 steps of 12 chains and 4 lanes make 805,306,368 multiply-adds a run.
constexpr int64_t kPeakSteps = 1 << 24;

// The target attribute allows AVX2 and FMA instructions in this function alone. A processor
// without them would stop on an illegal instruction, so the caller must choose by lanes.
__attribute__((target("avx2,fma"), noinline)) double peak_four()
{
    __m256d acc[kChains];
    for (int32_t c = 0; c < kChains; ++c)
        acc[c] = _mm256_set1_pd(1.0 + c);
    // The factor just below one keeps the chains finite and normal: each drifts towards 1e-9 / (1
    // - 0.999999) = 0.001, so neither overflow nor slow subnormal numbers disturb the timing.
    const __m256d a = _mm256_set1_pd(0.999999), b = _mm256_set1_pd(1e-9);
    for (int64_t i = 0; i < kPeakSteps; ++i)
        for (int32_t c = 0; c < kChains; ++c)
            acc[c] = _mm256_fmadd_pd(acc[c], a, b);
    // Adding up all the chains makes each one count towards the result; otherwise the compiler
    // could drop those left unread.
    __m256d sum = acc[0];
    for (int32_t c = 1; c < kChains; ++c)
        sum = _mm256_add_pd(sum, acc[c]);
    double lanes[4];
    _mm256_storeu_pd(lanes, sum);
    return lanes[0];
}

__attribute__((target("avx512f"), noinline)) double peak_eight()
{
    __m512d acc[kChains];
    for (int32_t c = 0; c < kChains; ++c)
        acc[c] = _mm512_set1_pd(1.0 + c);
    const __m512d a = _mm512_set1_pd(0.999999), b = _mm512_set1_pd(1e-9);
    for (int64_t i = 0; i < kPeakSteps; ++i)
        for (int32_t c = 0; c < kChains; ++c)
            acc[c] = _mm512_fmadd_pd(acc[c], a, b);
    __m512d sum = acc[0];
    for (int32_t c = 1; c < kChains; ++c)
        sum = _mm512_add_pd(sum, acc[c]);
    double lanes[8];
    _mm512_storeu_pd(lanes, sum);
    return lanes[0];
}

// A volatile store must take place, which keeps the compiler from removing the timed loops as
// unused.
volatile double peak_sink;

} // namespace

// The result comes from new and belongs to the caller.
EstimateFloorData* make_estimate_floor_data(const double* X, int32_t Fea_Dim, int32_t Num_Ref, const double* X_t,
                                            int32_t Num_y_t)
{
    EstimateFloorData* d = new EstimateFloorData{};
    d->Fea_Dim = Fea_Dim;
    d->Num_Ref = Num_Ref;
    d->Num_y_t = Num_y_t;
    d->X.assign(X, X + static_cast<int64_t>(Fea_Dim) * Num_Ref);
    d->X_t.assign(X_t, X_t + static_cast<int64_t>(Fea_Dim) * Num_y_t);
    std::vector<double> centre(Fea_Dim, 0.0);
    // Each value is divided before it is added, so the running sum stays within the range of the
    // data. With no references the centre stays zero and nothing is divided.
    for (int32_t j = 0; j < Num_Ref; ++j)
        for (int32_t k = 0; k < Fea_Dim; ++k)
            centre[k] += X[static_cast<int64_t>(j) * Fea_Dim + k] / Num_Ref;
    d->centred.resize(d->X.size());
    d->norms.resize(Num_Ref);
    for (int32_t j = 0; j < Num_Ref; ++j)
        d->norms[j] = centre_features(X + static_cast<int64_t>(j) * Fea_Dim, centre.data(), Fea_Dim,
                                      &d->centred[static_cast<int64_t>(j) * Fea_Dim]);
    // Rounded up, so a partly filled last block still gets full-size storage; the min below passes
    // on how many queries it really holds.
    const int32_t blocks = (Num_y_t + kQueriesPerBlock - 1) / kQueriesPerBlock;
    d->blocks.resize(static_cast<size_t>(blocks) * kQueriesPerBlock * Fea_Dim);
    d->block_norms.resize(static_cast<size_t>(blocks) * kQueriesPerBlock);
    for (int32_t b = 0; b < blocks; ++b)
        centre_query_block(X_t, Fea_Dim, b * kQueriesPerBlock, std::min(kQueriesPerBlock, Num_y_t - b * kQueriesPerBlock),
                           centre.data(), &d->blocks[static_cast<size_t>(b) * kQueriesPerBlock * Fea_Dim],
                           &d->block_norms[static_cast<size_t>(b) * kQueriesPerBlock]);
    // Rounded from the centred doubles, not from X: subtracting the mean first keeps small
    // differences that float32 would lose beside a large mean. These arrays are spaced by
    // single_stride, which must not be mixed up with Fea_Dim.
    d->single_centred.resize(static_cast<size_t>(Num_Ref) * single_stride(Fea_Dim));
    round_references_to_single(d->centred.data(), Num_Ref, Fea_Dim, d->single_centred.data());
    d->single_blocks.resize(static_cast<size_t>(blocks) * kQueriesPerBlock * single_stride(Fea_Dim));
    for (int32_t b = 0; b < blocks; ++b)
        round_block_to_single(&d->blocks[static_cast<size_t>(b) * kQueriesPerBlock * Fea_Dim], Fea_Dim,
                              &d->single_blocks[static_cast<size_t>(b) * kQueriesPerBlock * single_stride(Fea_Dim)]);
    d->columns.resize(Num_Ref);
    for (int32_t j = 0; j < Num_Ref; ++j)
        d->columns[j] = j;
    // Each reference points to row zero, since the kernel timing supplies a single row of
    // thresholds.
    d->rows.assign(Num_Ref, 0);
    return d;
}

double estimate_kernel_seconds(const EstimateFloorData& d, EstimateLanes lanes, EstimatePrecision precision)
{
    const bool single = precision == EstimatePrecision::Single;
    const int32_t stride = single_stride(d.Fea_Dim);
    const int32_t F = d.Fea_Dim;
    // With very many features the quotient falls to zero, which would stop the loop over tiles
    // from advancing; the lower limit of kQueriesPerBlock prevents that.
    const int32_t tile = static_cast<int32_t>(std::max<int64_t>(kQueriesPerBlock, kTileBytes / (8 * F)));
    const int32_t blocks = static_cast<int32_t>(d.block_norms.size() / kQueriesPerBlock);
    // Thresholds of -Inf: every pair is estimated and tested, none is left in doubt.
    const std::vector<double> thresholds(kQueriesPerBlock, -std::numeric_limits<double>::infinity());
    const EstimateBounds bounds = single ? single_estimate_bounds(F) : estimate_bounds(F);
    // A tile of references is reused by up to 16 blocks before the next one is read. With 40
    // blocks the groups are 16, 16 and 8.
    return seconds_of([&] {
        for (int32_t first = 0; first < blocks; first += kBlocksPerTile)
            for (int32_t start = 0; start < d.Num_Ref; start += tile)
                for (int32_t b = first; b < std::min(blocks, first + kBlocksPerTile); ++b) {
                    // All the reference pointers start at the same offset, so centred values,
                    // norms and column numbers stay aligned. The last tile may be shorter.
                    EstimateScan scan{&d.centred[static_cast<int64_t>(start) * F], &d.norms[start], &d.columns[start],
                                      std::min(tile, d.Num_Ref - start), F,
                                      &d.blocks[static_cast<size_t>(b) * kQueriesPerBlock * F],
                                      &d.block_norms[static_cast<size_t>(b) * kQueriesPerBlock], thresholds.data(),
                                      d.rows.data(), bounds, DoubtSink{no_doubts, nullptr}, 0, kQueriesPerBlock};
                    if (single) {
                        scan.single_centred = &d.single_centred[static_cast<int64_t>(start) * stride];
                        scan.single_block_centred = &d.single_blocks[static_cast<size_t>(b) * kQueriesPerBlock * stride];
                    }
                    estimate_references(lanes, scan);
                }
    });
}

double estimate_kernel_products(const EstimateFloorData& d)
{
    // The cast comes first so that the whole product is formed in double: 100,000 references,
    // 10,000 queries and 100 features give 1e11, far past int32.
    return static_cast<double>(d.Num_Ref) * d.Num_y_t * d.Fea_Dim;
}

bool load_openblas(const std::string& folder)
{
    // The handle is never closed, because the function pointers stay valid only while the library
    // is loaded.
    void* library = dlopen((folder + "/libopenblas.so.0").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return false;
    typedef void (*SetThreads)(int);
    SetThreads set_threads = reinterpret_cast<SetThreads>(dlsym(library, "openblas_set_num_threads"));
    dgemm = reinterpret_cast<Dgemm>(dlsym(library, "dgemm_"));
    sgemm = reinterpret_cast<Sgemm>(dlsym(library, "sgemm_"));
    // The thread setter is required too: without it the products could run on several threads and
    // not compare with a single-threaded kernel.
    if (set_threads == nullptr || dgemm == nullptr || sgemm == nullptr)
        return false;
    set_threads(1);
    return true;
}

double dgemm_seconds(const EstimateFloorData& d)
{
    // Kept between calls and sized before the clock starts, so allocation is not timed. Its old
    // contents do not matter, since a zero beta makes BLAS overwrite them.
    static std::vector<double> product;
    product.resize(static_cast<size_t>(d.Num_Ref) * d.Num_y_t);
    const double one = 1.0, zero = 0.0;
    return seconds_of([&] {
        dgemm("T", "N", &d.Num_Ref, &d.Num_y_t, &d.Fea_Dim, &one, d.X.data(), &d.Fea_Dim, d.X_t.data(), &d.Fea_Dim,
              &zero, product.data(), &d.Num_Ref);
    });
}

double sgemm_seconds(const EstimateFloorData& d)
{
    static std::vector<float> X, X_t, product;
    // The conversion to float32 is done before timing, so only the product itself is measured.
    X.assign(d.X.begin(), d.X.end());
    X_t.assign(d.X_t.begin(), d.X_t.end());
    product.resize(static_cast<size_t>(d.Num_Ref) * d.Num_y_t);
    const float one = 1.0f, zero = 0.0f;
    return seconds_of([&] {
        sgemm("T", "N", &d.Num_Ref, &d.Num_y_t, &d.Fea_Dim, &one, X.data(), &d.Fea_Dim, X_t.data(), &d.Fea_Dim, &zero,
              product.data(), &d.Num_Ref);
    });
}

double fused_multiply_add_peak(EstimateLanes lanes)
{
    if (lanes == EstimateLanes::None)
        return 0.0;
    const bool eight = lanes == EstimateLanes::Eight;
    // The fastest of three runs counts, as interruptions can only lengthen a run.
    double best = std::numeric_limits<double>::infinity();
    for (int run = 0; run < 3; ++run)
        best = std::min(best, seconds_of([&] { peak_sink = eight ? peak_eight() : peak_four(); }));
    // Eight lanes make 1,610,612,736 multiply-adds a run; a best time of 0.05 s would give about
    // 3.2e10 per second.
    return static_cast<double>(kPeakSteps) * kChains * (eight ? 8 : 4) / best;
}
