// The project's test host for the MATLAB builds: loads plug-ins through the stand-in libmx/libmex,
// runs a case file, and checks results.
//
//   mexhost run PLUGIN_DIR EXTENSION CASES RESULTS   call every case, write what came back
//   mexhost check CASES RESULTS                      compare results with the cases' expectations
//   mexhost same CASES RESULTS_A RESULTS_B [PLUGIN...] the same outcomes, bit for bit, except for the
//                                                    cases of the named plug-ins
//   mexhost expand CASES OUT                         write the cases in the long form, as read
//   mexhost same_cases CASES_A CASES_B               the same cases, as read, bit for bit
//   mexhost plugins OUT                              write the plug-in table as text (for the
//                                                    binary check)

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "case_call.h"
#include "case_file.h"
#include "plugin_loader.h"
#include "plugin_table.h"
#include "reference_model.h"

namespace {

// Stops at the first case whose plug-in cannot be loaded or called and returns 2, leaving the
// results written so far in the file. Otherwise returns 1 when arrays are left alive and 0 when
// none are.
int run(const std::string& plugin_dir, const std::string& extension, const std::string& cases_path,
        const std::string& results_path)
{
    std::vector<Case> cases;
    std::string problem;
    if (!read_cases(cases_path, &cases, &problem)) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 2;
    }
    // Binary mode keeps line ends the same on Windows and elsewhere, which comparing result files
    // byte for byte relies on.
    std::FILE* out = std::fopen(results_path.c_str(), "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", results_path.c_str());
        return 2;
    }
    std::map<std::string, StandinEntry> entries;
    // The baseline is taken before any plug-in is loaded, so the difference at the end counts just
    // what the loads and calls left behind.
    const long long live_before = mxStandinLiveArrays();
    for (const Case& c : cases) {
        // The map inserts a null entry the first time a plug-in is named, and the reference lets
        // the load fill that slot. Ten cases of one plug-in therefore load it once.
        StandinEntry& entry = entries[c.plugin];
        if (entry == nullptr)
            entry = load_plugin(plugin_dir + "/" + c.plugin + extension, &problem);
        Outcome outcome;
        if (entry == nullptr || !call_case(entry, c, &outcome, &problem)) {
            std::fprintf(stderr, "case %s: %s\n", c.name.c_str(), problem.c_str());
            std::fclose(out);
            return 2;
        }
        write_result(out, c.name, outcome);
    }
    std::fclose(out);
    // Every array of every call, failed or not, has been given back.
    if (mxStandinLiveArrays() != live_before) {
        std::fprintf(stderr, "%lld arrays left alive after the cases\n", mxStandinLiveArrays() - live_before);
        return 1;
    }
    std::printf("ran %zu cases\n", cases.size());
    return 0;
}

// Writes "-" for an empty identifier, as the result files do. Of a success it gives only shapes,
// such as "2 outputs 3x4 3x4"; difference() names the values that differ itself.
std::string describe(const Outcome& o)
{
    if (o.failed)
        return "error " + (o.identifier.empty() ? std::string("-") : o.identifier) + " " + o.message;
    std::string text = std::to_string(o.outputs.size()) + " outputs";
    for (const Array& a : o.outputs)
        text += " " + std::to_string(a.rows) + "x" + std::to_string(a.columns);
    return text;
}

// Names the first difference between two outcomes, or returns "" when they agree bit for bit.
std::string difference(const Outcome& want, const Outcome& got)
{
    // Comparing the number of outputs here is what lets the loop below index both lists with one
    // k. Identifier and message must match exactly; the read and creation counts are not compared.
    if (want.failed != got.failed || want.identifier != got.identifier || want.message != got.message ||
        want.outputs.size() != got.outputs.size())
        return "expected " + describe(want) + ", got " + describe(got);
    for (size_t k = 0; k < want.outputs.size(); ++k) {
        const Array& a = want.outputs[k];
        const Array& b = got.outputs[k];
        if (same_bits(a, b))
            continue;
        // Unequal shapes are reported before any element is looked at, so the walk below pairs
        // elements that stand at the same place.
        if (a.rows != b.rows || a.columns != b.columns)
            return "output " + std::to_string(k + 1) + ": expected " + describe(want) + ", got " + describe(got);
        // Comparing bits rather than values makes 0.0 and -0.0 differ and lets a NaN equal a NaN
        // of the same bits. Elements are numbered from 0 here, outputs from 1.
        for (size_t e = 0; e < a.values.size(); ++e)
            if (hex_bits(a.values[e]) != hex_bits(b.values[e]))
                return "output " + std::to_string(k + 1) + " element " + std::to_string(e) + ": expected " +
                       hex_bits(a.values[e]) + ", got " + hex_bits(b.values[e]);
    }
    return "";
}

// Turns the failures into the exit code, 0 or 1, which leaves 2 to the callers for files they
// could not read or write.
int report(int checked, const std::vector<std::string>& failures)
{
    for (const std::string& f : failures)
        std::printf("FAIL %s\n", f.c_str());
    std::printf("%d passed, %zu failed\n", checked - static_cast<int>(failures.size()), failures.size());
    return failures.empty() ? 0 : 1;
}

int check(const std::string& cases_path, const std::string& results_path)
{
    std::vector<Case> cases;
    std::vector<Result> results;
    std::string problem;
    if (!read_cases(cases_path, &cases, &problem) || !read_results(results_path, &results, &problem)) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 2;
    }
    // The map points into `results`, which must not grow or move while it is in use. When a name
    // occurs twice, the later result is the one checked.
    std::map<std::string, const Outcome*> by_name;
    for (const Result& r : results)
        by_name[r.name] = &r.outcome;
    std::vector<std::string> failures;
    int checked = 0;
    for (const Case& c : cases) {
        ++checked;
        const auto found = by_name.find(c.name);
        // A case without a result counts as checked and failed, so a run that broke off early
        // cannot pass. Results that no case names are ignored.
        if (found == by_name.end()) {
            failures.push_back(c.name + ": no result");
            continue;
        }
        const Outcome& got = *found->second;
        // Each test below runs only while `why` is empty, so the first reason found is the one
        // reported. A case may state several expectations and must then meet them all.
        std::string why;
        Outcome reference;
        if (c.expect_reference && !reference_outcome(c, &reference))
            why = "no reference model for this case";
        else if (c.expect_reference)
            why = difference(reference, got);
        if (why.empty() && c.expect_outcome)
            why = difference(c.expected, got);
        // Judged only when the result carries an activity line. Results of a host that writes none
        // pass this test.
        if (why.empty() && c.expect_untouched && got.has_activity && (got.reads != 0 || got.created != 0))
            why = "touched the host before failing: " + std::to_string(got.reads) + " reads, " +
                  std::to_string(got.created) + " arrays created";
        // `expect untouched` alone does not count as an expectation: a case must also say what
        // outcome it wants, or it fails here.
        if (why.empty() && !c.expect_reference && !c.expect_outcome)
            why = "case states no expectation";
        if (!why.empty())
            failures.push_back(c.name + ": " + why);
    }
    return report(checked, failures);
}

// Pairs the two result files by position, so both must hold the same cases in the same order. The
// cases file serves only to tell which plug-in a result belongs to.
int same(const std::string& a_path, const std::string& b_path, const std::set<std::string>& excepted_plugins,
         const std::string& cases_path)
{
    std::vector<Result> a;
    std::vector<Result> b;
    std::vector<Case> cases;
    std::string problem;
    if (!read_results(a_path, &a, &problem) || !read_results(b_path, &b, &problem) ||
        !read_cases(cases_path, &cases, &problem)) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 2;
    }
    std::map<std::string, std::string> plugin_of;
    for (const Case& c : cases)
        plugin_of[c.name] = c.plugin;
    std::vector<std::string> failures;
    int checked = 0;
    if (a.size() != b.size())
        failures.push_back("the two files hold different numbers of cases");
    for (size_t k = 0; k < a.size() && k < b.size(); ++k) {
        // An excepted case is skipped before it is counted, so it shows up neither as passed nor
        // as failed. A result whose name is in no case has no plug-in to look up and is normally
        // compared.
        if (excepted_plugins.count(plugin_of[a[k].name]) != 0)
            continue;
        ++checked;
        // Names are compared first, since outcomes of different cases say nothing about each
        // other. One case missing from the middle of a file puts the pairs after it out of step
        // too.
        const std::string why = a[k].name != b[k].name ? "cases out of step" : difference(a[k].outcome, b[k].outcome);
        if (!why.empty())
            failures.push_back(a[k].name + ": " + why);
    }
    return report(checked, failures);
}

bool read_or_report(const std::string& path, std::vector<Case>* cases)
{
    std::string problem;
    if (read_cases(path, cases, &problem))
        return true;
    std::fprintf(stderr, "%s\n", problem.c_str());
    return false;
}

// The cases are read in full before the output is opened, so a file that cannot be read leaves an
// existing OUT as it was.
int expand(const std::string& cases_path, const std::string& out_path)
{
    std::vector<Case> cases;
    if (!read_or_report(cases_path, &cases))
        return 2;
    std::FILE* out = std::fopen(out_path.c_str(), "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", out_path.c_str());
        return 2;
    }
    for (const Case& c : cases)
        write_case(out, c);
    std::fclose(out);
    return 0;
}

// Names the first difference between two cases as read, or returns "" when they agree bit for bit.
std::string case_difference(const Case& a, const Case& b)
{
    // Only b's call is spelled out, because same_cases() puts a's name in front of the message.
    if (a.name != b.name || a.plugin != b.plugin || a.nlhs != b.nlhs)
        return "against " + b.name + " " + b.plugin + " " + std::to_string(b.nlhs);
    if (a.inputs.size() != b.inputs.size())
        return std::to_string(a.inputs.size()) + " inputs against " + std::to_string(b.inputs.size());
    for (size_t k = 0; k < a.inputs.size(); ++k)
        if (a.inputs[k].kind != b.inputs[k].kind || !same_bits(a.inputs[k], b.inputs[k]))
            return "input " + std::to_string(k + 1) + " differs";
    // The flags need their own test: `expect reference` leaves no trace in `expected`, so two
    // cases that differ only in it would otherwise agree.
    if (a.expect_outcome != b.expect_outcome || a.expect_untouched != b.expect_untouched ||
        a.expect_reference != b.expect_reference)
        return "different kinds of expectation";
    const std::string outcome = difference(a.expected, b.expected);
    return outcome.empty() ? "" : "expectations: " + outcome;
}

// Two files hold the same cases: names, calls, inputs and expectations.
int same_cases(const std::string& a_path, const std::string& b_path)
{
    // Order counts as well as content, for cases are paired by position. The same cases in another
    // order are reported as different.
    std::vector<Case> a;
    std::vector<Case> b;
    if (!read_or_report(a_path, &a) || !read_or_report(b_path, &b))
        return 2;
    std::vector<std::string> failures;
    if (a.size() != b.size())
        failures.push_back(std::to_string(a.size()) + " cases against " + std::to_string(b.size()));
    for (size_t k = 0; k < a.size() && k < b.size(); ++k) {
        const std::string why = case_difference(a[k], b[k]);
        if (!why.empty())
            failures.push_back(a[k].name + ": " + why);
    }
    return report(static_cast<int>(std::min(a.size(), b.size())), failures);
}

int plugins(const std::string& out_path)
{
    std::FILE* out = std::fopen(out_path.c_str(), "wb");
    if (out == nullptr) {
        std::fprintf(stderr, "cannot write %s\n", out_path.c_str());
        return 2;
    }
    write_plugin_table(out);
    // Buffered text may reach the disk only at the close, so a full disk can show up here first;
    // the result of the close decides the exit code.
    return std::fclose(out) == 0 ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    // An unknown verb and a known one with the wrong number of arguments both fall through to the
    // usage text and exit code 2.
    const std::string verb = argc > 1 ? argv[1] : "";
    if (verb == "run" && argc == 6)
        return run(argv[2], argv[3], argv[4], argv[5]);
    if (verb == "check" && argc == 4)
        return check(argv[2], argv[3]);
    // CASES comes first on the command line but last in the call. With no plug-ins named, argv + 5
    // equals argv + argc and the set is empty.
    if (verb == "same" && argc >= 5)
        return same(argv[3], argv[4], std::set<std::string>(argv + 5, argv + argc), argv[2]);
    if (verb == "expand" && argc == 4)
        return expand(argv[2], argv[3]);
    if (verb == "same_cases" && argc == 4)
        return same_cases(argv[2], argv[3]);
    if (verb == "plugins" && argc == 3)
        return plugins(argv[2]);
    std::fprintf(stderr,
                 "usage: mexhost run PLUGIN_DIR EXTENSION CASES RESULTS\n"
                 "       mexhost check CASES RESULTS\n"
                 "       mexhost same CASES RESULTS_A RESULTS_B [PLUGIN...]\n"
                 "       mexhost expand CASES OUT\n"
                 "       mexhost same_cases CASES_A CASES_B\n"
                 "       mexhost plugins OUT\n");
    return 2;
}
