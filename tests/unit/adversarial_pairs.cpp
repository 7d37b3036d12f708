#include "adversarial_pairs.h"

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

// Whether the kernel rules the reference out in every lane at `threshold`.
bool ruled_out(EstimateLanes lanes, const std::vector<double>& reference, const std::vector<double>& query,
               double threshold)
{
    const int32_t Fea_Dim = static_cast<int32_t>(reference.size());
    const std::vector<double> origin(Fea_Dim, 0.0);
    std::vector<double> centred(Fea_Dim), block(static_cast<size_t>(Fea_Dim) * kQueriesPerBlock),
        block_norms(kQueriesPerBlock), thresholds(kQueriesPerBlock, threshold);
    const double norm = centre_features(reference.data(), origin.data(), Fea_Dim, centred.data());
    centre_query_block(query.data(), Fea_Dim, 0, 1, origin.data(), block.data(), block_norms.data());
    const int32_t column = 0, row = 0;
    Heard heard;
    const EstimateScan scan{centred.data(), &norm,          &column,        1,
                            Fea_Dim,        block.data(),   block_norms.data(), thresholds.data(),
                            &row,           estimate_bounds(Fea_Dim), DoubtSink{count_doubts, &heard}, 0,
                            kQueriesPerBlock};
    estimate_references(lanes, scan);
    return heard.doubts == 0;
}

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
double overshoot(EstimateLanes lanes, const std::vector<double>& reference, const std::vector<double>& query,
                 double distance)
{
    const double norms = squared_norm(reference) + squared_norm(query);
    const double largest = largest_threshold_ruled_out(lanes, reference, query);
    return (largest - distance) / norms + estimate_bounds(static_cast<int32_t>(reference.size())).band;
}

} // namespace

double largest_threshold_ruled_out(EstimateLanes lanes, const std::vector<double>& reference,
                                   const std::vector<double>& query)
{
    if (!ruled_out(lanes, reference, query, 0.0))
        return -1.0;
    // The estimate lies below the norms' sum, so a kernel that rules the reference out there hears
    // of no doubt at all. Otherwise ruled out at low, not at high.
    const double norms = squared_norm(reference) + squared_norm(query);
    if (ruled_out(lanes, reference, query, norms))
        return std::numeric_limits<double>::infinity();
    uint64_t low = 0, high = to_bits(norms);
    while (high - low > 1) {
        const uint64_t middle = low + (high - low) / 2;
        if (ruled_out(lanes, reference, query, from_bits(middle)))
            low = middle;
        else
            high = middle;
    }
    return from_bits(low);
}

std::vector<AdversarialPair> adversarial_pairs(EstimateLanes lanes, int32_t Fea_Dim, int32_t count, int32_t steps,
                                               uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> nudge(-0x1p-44, 0x1p-44);
    std::vector<AdversarialPair> pairs;
    for (int32_t n = 0; n < count; ++n) {
        // Feature by feature: of `steps` tries at the next feature, the one whose estimate on the
        // features so far overshoots most. The kernel sums in feature order, so every later
        // feature starts from the roundings chosen before it.
        AdversarialPair pair;
        for (int32_t k = 0; k < Fea_Dim; ++k) {
            const double q = normal(random) * (k == 0 ? 8.0 : 1.0);
            const double x = q + 1e-3 * normal(random);
            AdversarialPair best;
            best.overshoot = -1.0;
            for (int32_t step = 0; step < steps; ++step) {
                AdversarialPair tried = pair;
                tried.query.push_back(q * (1.0 + nudge(random)));
                tried.reference.push_back(x * (1.0 + nudge(random)));
                tried.distance = exact_distance(tried.reference, tried.query);
                tried.overshoot = overshoot(lanes, tried.reference, tried.query, tried.distance);
                if (tried.overshoot > best.overshoot)
                    best = tried;
            }
            pair = best;
        }
        pairs.push_back(pair);
    }
    return pairs;
}

AdversarialSearch adversarial_search(const AdversarialPair& pair)
{
    std::vector<double> beyond;
    double beyond_distance = std::numeric_limits<double>::infinity();
    for (size_t k = 0; k < pair.reference.size(); ++k)
        for (double towards : {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()}) {
            std::vector<double> moved = pair.reference;
            moved[k] = std::nextafter(moved[k], towards);
            const double d = exact_distance(moved, pair.query);
            if (d > pair.distance && d < beyond_distance) {
                beyond = moved;
                beyond_distance = d;
            }
        }
    AdversarialSearch search;
    const std::vector<double>* references[] = {&beyond, &pair.reference};
    for (const std::vector<double>* reference : references) {
        search.X.insert(search.X.end(), reference->begin(), reference->end());
        for (double feature : *reference)
            search.X.push_back(-feature);
    }
    search.X_t = pair.query;
    return search;
}
