#include "adversarial_pairs.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

struct Heard {
    int32_t doubts = 0;
};

void count_doubts(void* context, const int32_t*, const int32_t*, int32_t count)
{
    static_cast<Heard*>(context)->doubts += count;
}

EstimateBounds bounds_of(EstimatePrecision precision, int32_t Fea_Dim)
{
    return precision == EstimatePrecision::Single ? single_estimate_bounds(Fea_Dim) : estimate_bounds(Fea_Dim);
}

// One pair ready for the kernel: centred on the origin, and rounded to float32 where it takes them.
struct Probe {
    EstimateKernel kernel;
    TestForm form;
    int32_t Fea_Dim;
    std::vector<double> centred, block, block_norms, thresholds;
    double norm;
    std::vector<float> single_reference, single_block;

    Probe(EstimateKernel kernel, const std::vector<double>& reference, const std::vector<double>& query, TestForm form)
        : kernel(kernel), form(form), Fea_Dim(static_cast<int32_t>(reference.size())), centred(Fea_Dim),
          block(static_cast<size_t>(Fea_Dim) * kQueriesPerBlock), block_norms(kQueriesPerBlock),
          thresholds(kQueriesPerBlock), single_reference(single_stride(Fea_Dim)),
          single_block(kQueriesPerBlock * single_stride(Fea_Dim))
    {
        const std::vector<double> origin(Fea_Dim, 0.0);
        norm = centre_features(reference.data(), origin.data(), Fea_Dim, centred.data());
        centre_query_block(query.data(), Fea_Dim, 0, 1, origin.data(), block.data(), block_norms.data());
        round_references_to_single(centred.data(), 1, Fea_Dim, single_reference.data());
        round_block_to_single(block.data(), Fea_Dim, single_block.data());
    }

    // Whether the kernel rules the reference out in every lane at `threshold`.
    bool ruled_out(double threshold)
    {
        std::fill(thresholds.begin(), thresholds.end(), threshold);
        const int32_t column = 0, row = 0;
        Heard heard;
        EstimateScan scan{centred.data(), &norm,          &column,        1,
                          Fea_Dim,        block.data(),   block_norms.data(), thresholds.data(),
                          &row,           bounds_of(kernel.precision, Fea_Dim), DoubtSink{count_doubts, &heard}, 0,
                          kQueriesPerBlock};
        if (kernel.precision == EstimatePrecision::Single) {
            scan.single_centred = single_reference.data();
            scan.single_block_centred = single_block.data();
        }
        if (form == TestForm::Scan) {
            estimate_references(kernel.lanes, scan);
            return heard.doubts == 0;
        }
        double margins[kQueriesPerBlock];
        estimate_margins(kernel.lanes, scan, margins);
        const double limit = doubt_limit(scan.bounds, threshold);
        return std::all_of(margins, margins + kQueriesPerBlock, [limit](double G) { return G >= limit; });
    }
};

double from_bits(uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint64_t to_bits(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double squared_norm(const std::vector<double>& v)
{
    double sum = 0.0;
    for (double e : v)
        sum = sum + e * e;
    return sum;
}

double exact_distance(const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0.0;
    for (size_t k = 0; k < a.size(); ++k) {
        const double d = a[k] - b[k];
        sum = sum + d * d;
    }
    return sum;
}

// The estimate's excess over the exact distance, in units of the norms' sum: the kernel rules
// the reference out from about estimate - band x norms, so its largest such threshold gives it.
double overshoot(EstimateKernel kernel, const std::vector<double>& reference, const std::vector<double>& query,
                 double distance)
{
    const double norms = squared_norm(reference) + squared_norm(query);
    const double largest = largest_threshold_ruled_out(kernel, reference, query);
    return (largest - distance) / norms + bounds_of(kernel.precision, static_cast<int32_t>(reference.size())).band;
}

} // namespace

double largest_threshold_ruled_out(EstimateKernel kernel, const std::vector<double>& reference,
                                   const std::vector<double>& query, TestForm form)
{
    Probe probe(kernel, reference, query, form);
    if (!probe.ruled_out(0.0))
        return -1.0;
    // The estimate lies below the norms' sum, so a kernel that rules the reference out there hears
    // of no doubt at all. Otherwise ruled out at low, not at high.
    const double norms = squared_norm(reference) + squared_norm(query);
    if (probe.ruled_out(norms))
        return std::numeric_limits<double>::infinity();
    uint64_t low = 0, high = to_bits(norms);
    while (high - low > 1) {
        const uint64_t middle = low + (high - low) / 2;
        if (probe.ruled_out(from_bits(middle)))
            low = middle;
        else
            high = middle;
    }
    return from_bits(low);
}

std::vector<AdversarialPair> adversarial_pairs(EstimateKernel kernel, int32_t Fea_Dim, int32_t count, int32_t steps,
                                               uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> normal;
    const bool single = kernel.precision == EstimatePrecision::Single;
    // The last ten bits of the precision the kernel rounds to.
    const double last_bits = single ? 0x1p-14 : 0x1p-44;
    std::uniform_real_distribution<double> nudge(-last_bits, last_bits);
    const double apart = single ? 0.1 : 1e-3;
    std::vector<AdversarialPair> pairs;
    for (int32_t n = 0; n < count; ++n) {
        // Feature by feature: of `steps` tries at the next feature, the one whose estimate on the
        // features so far overshoots most. The kernel sums in feature order, so every later
        // feature starts from the roundings chosen before it.
        AdversarialPair pair;
        for (int32_t k = 0; k < Fea_Dim; ++k) {
            const double q = normal(random) * (k == 0 ? 8.0 : 1.0);
            const double x = q + apart * normal(random);
            AdversarialPair best;
            best.overshoot = -1.0;
            for (int32_t step = 0; step < steps; ++step) {
                AdversarialPair tried = pair;
                tried.query.push_back(q * (1.0 + nudge(random)));
                tried.reference.push_back(x * (1.0 + nudge(random)));
                tried.distance = exact_distance(tried.reference, tried.query);
                tried.overshoot = overshoot(kernel, tried.reference, tried.query, tried.distance);
                if (tried.overshoot > best.overshoot)
                    best = tried;
            }
            pair = best;
        }
        pairs.push_back(pair);
    }
    return pairs;
}

AdversarialPair leaning_pair(EstimateKernel kernel, int32_t Fea_Dim, double scale)
{
    const bool single = kernel.precision == EstimatePrecision::Single;
    const double unit = single ? 0x1p-23 : 0x1p-52;
    const double k = single ? 32.0 : 64.0;
    auto to_kernel = [single](double value) { return single ? static_cast<double>(static_cast<float>(value)) : value; };
    const double t = to_kernel(std::sqrt((k + 0.51) * unit));
    // The dot product falls by k + 1 units at each of the features of feature 0's chain, the norms
    // rise by as much at every feature: room for both within [1, 2).
    const double c = to_kernel(std::sqrt(1.0 + (k + 1.0) * (Fea_Dim + 2) * unit));
    const double first = single ? c + 0.99 * 0x1p-24 : c;
    AdversarialPair pair;
    pair.reference.assign(Fea_Dim, t);
    pair.query.assign(Fea_Dim, -t);
    pair.reference[0] = pair.query[0] = first;
    for (std::vector<double>* features : {&pair.reference, &pair.query})
        for (double& feature : *features)
            feature *= scale;
    pair.distance = exact_distance(pair.reference, pair.query);
    pair.overshoot = overshoot(kernel, pair.reference, pair.query, pair.distance);
    return pair;
}

AdversarialSearch adversarial_search(const AdversarialPair& pair)
{
    std::vector<double> beyond;
    double beyond_distance = std::numeric_limits<double>::infinity();
    // Where no feature moved by one unit moves the distance (many features of one size, none of
    // which weighs a unit of the sum), by 2, 4, ... units.
    for (int32_t units = 1; beyond.empty(); units *= 2)
        for (size_t k = 0; k < pair.reference.size(); ++k)
            for (double towards : {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()}) {
                std::vector<double> moved = pair.reference;
                for (int32_t step = 0; step < units; ++step)
                    moved[k] = std::nextafter(moved[k], towards);
                const double d = exact_distance(moved, pair.query);
                if (d > pair.distance && d < beyond_distance) {
                    beyond = moved;
                    beyond_distance = d;
                }
            }
    AdversarialSearch search;
    auto add_with_antipode = [&search](const std::vector<double>& reference) {
        search.X.insert(search.X.end(), reference.begin(), reference.end());
        for (double feature : reference)
            search.X.push_back(-feature);
    };
    add_with_antipode(beyond);
    const int32_t Fea_Dim = static_cast<int32_t>(pair.reference.size());
    const int32_t tile = std::max(8, 128 * 1024 / (8 * Fea_Dim));
    std::vector<double> far(Fea_Dim, 0.0);
    far[0] = 1e3;
    while (search.X.size() < static_cast<size_t>(2 * tile) * Fea_Dim)
        add_with_antipode(far);
    add_with_antipode(pair.reference);
    search.listed = static_cast<double>(search.X.size() / Fea_Dim - 1);
    search.X_t = pair.query;
    return search;
}
