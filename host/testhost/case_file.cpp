/*
 * Reads and writes the line-based text of cases and results. read_blocks cuts a file into blocks
 * that start at a "case" line and hands their lines to the parser supplied by read_cases or
 * read_results, which fill the block through parse_array and the other helpers. The writers print
 * the same words that the parsers accept, with values as raw bits so that a round trip changes
 * none of them. Reading stops at the first refused line and reports its path and number; blocks
 * read until then stay in the vector.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "case_file.h"

namespace {

// Accepts two forms. "0x" with exactly 16 lower-case hex digits is the bit pattern of a double, so
// 0x3ff0000000000000 gives 1. Anything else goes to strtod, which reads a shorter "0x10" as the
// number 16.
bool parse_value(const std::string& token, double* value)
{
    if (token.size() == 18 && token[0] == '0' && token[1] == 'x') {
        uint64_t bits = 0;
        for (size_t i = 2; i < token.size(); ++i) {
            const char c = token[i];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0)
                return false;
            // Each digit moves the earlier ones up by 4 bits, so 16 digits fill the 64 bits
            // exactly, the first one at the top.
            bits = bits << 4 | static_cast<uint64_t>(digit);
        }
        std::memcpy(value, &bits, sizeof bits);
        return true;
    }
    char* end = nullptr;
    *value = std::strtod(token.c_str(), &end);
    // The whole token must be used: "1.5x" stops at the x and is refused, as is an empty token,
    // where nothing is converted.
    return end != token.c_str() && *end == '\0';
}

// The limit for "in" lines. parse_inputs clamps the present count before subtracting it, so the
// difference cannot wrap: with 60 inputs, 4 more copies fit and 5 are refused.
constexpr size_t max_inputs = 64;

// A count of copies: a positive decimal integer, as in "46341*1" or "5*double".
bool parse_copies(const std::string& token, uint64_t* copies)
{
    // At most 18 digits always fit in 64 bits, so stoull cannot throw. Signs and blanks are
    // refused with the other non-digits.
    if (token.empty() || token.size() > 18 || token.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *copies = std::stoull(token);
    return *copies > 0;
}

// Reads "ROWS COLUMNS VALUES..." (values only for double arrays, which need all of them). A value
// COPIES*VALUE stands for that many copies of VALUE.
bool parse_array(std::istringstream& line, const std::string& kind, Array* array, std::string* problem)
{
    array->kind = kind;
    if (!(line >> array->rows >> array->columns)) {
        *problem = "array without its size";
        return false;
    }
    std::string token;
    while (line >> token) {
        // "3*0.5" gives copies 3 and value 0.5; a token without a star is a single copy.
        const size_t star = token.find('*');
        uint64_t copies = 1;
        double value = 0;
        if (star != std::string::npos && !parse_copies(token.substr(0, star), &copies)) {
            *problem = "bad count of copies '" + token + "'";
            return false;
        }
        if (!parse_value(star == std::string::npos ? token : token.substr(star + 1), &value)) {
            *problem = "bad value '" + token + "'";
            return false;
        }
        // Checked before the copies are made, so that a mistyped count cannot exhaust memory.
        const uint64_t size = array->rows * array->columns;
        // Room is 0 once the array is full, which avoids an unsigned wrap. A 2 by 3 array holding
        // 4 values has room for 2, so "3*0" is refused. A plain value is not checked here; a
        // surplus one in a double array is caught after the loop.
        const uint64_t room = size > array->values.size() ? size - array->values.size() : 0;
        if (star != std::string::npos && copies > room) {
            *problem = "more values than the array's size";
            return false;
        }
        array->values.insert(array->values.end(), copies, value);
    }
    // Consumers copy the values by their own count, so it must match the dimensions exactly. Other
    // kinds may come without values.
    if (kind == "double" && array->values.size() != array->rows * array->columns) {
        *problem = "double array whose values do not fill its size";
        return false;
    }
    return true;
}

// "in KIND ..." or "in COPIES*KIND ...": one input, or that many copies of it.
bool parse_inputs(std::istringstream& line, Case* c, std::string* problem)
{
    std::string kind;
    line >> kind;
    const size_t star = kind.find('*');
    uint64_t copies = 1;
    if (star != std::string::npos && !parse_copies(kind.substr(0, star), &copies)) {
        *problem = "bad count of copies '" + kind + "'";
        return false;
    }
    Array input;
    if (!parse_array(line, star == std::string::npos ? kind : kind.substr(star + 1), &input, problem))
        return false;
    // More inputs than any call here takes is a mistyped count, not a case.
    if (copies > max_inputs - std::min(c->inputs.size(), max_inputs)) {
        *problem = "more than " + std::to_string(max_inputs) + " inputs";
        return false;
    }
    // The array was parsed once, so "5*double 1 1 7" appends five equal 1 by 1 inputs.
    c->inputs.insert(c->inputs.end(), copies, input);
    return true;
}

// "like NAME POSITION KIND ROWS COLUMNS VALUES...": the inputs of the earlier case NAME, but for
// input POSITION (from 1), which is the array given.
bool parse_like(std::istringstream& line, const std::vector<Case>& cases, Case* c, std::string* problem)
{
    std::string name;
    size_t position = 0;
    std::string kind;
    if (!(line >> name >> position >> kind)) {
        *problem = "like without a case, an input position and a kind";
        return false;
    }
    // The assignment below replaces the whole list, so "like" has to come before the case's "in"
    // lines. Those that follow it append further inputs.
    if (!c->inputs.empty()) {
        *problem = "like in a case that already has inputs";
        return false;
    }
    // The case being read is the last one; the one it names comes before it.
    const auto earlier_end = cases.rend();
    // Searches backwards, so the latest of several cases with the same name is used. Starting at
    // rbegin() + 1 relies on read_blocks having already added the current case, which must not
    // match itself.
    const auto found = std::find_if(cases.rbegin() + 1, earlier_end, [&](const Case& e) { return e.name == name; });
    if (found == earlier_end) {
        *problem = "like names no earlier case '" + name + "'";
        return false;
    }
    if (position < 1 || position > found->inputs.size()) {
        *problem = "like names input " + std::to_string(position) + " of a case with " +
                   std::to_string(found->inputs.size()) + " inputs";
        return false;
    }
    c->inputs = found->inputs;
    // Cleared first because parse_array appends to the values it finds; the old ones would
    // otherwise count towards the new size. "like base 2 double 1 1 7" keeps the other inputs of
    // base and makes the second a 1 by 1 array holding 7.
    c->inputs[position - 1] = Array();
    return parse_array(line, kind, &c->inputs[position - 1], problem);
}

// Fields are separated by blanks, so an empty identifier is written as "-" and turned back here.
// The message is the rest of the line, inner spaces included.
void parse_error(std::istringstream& line, Outcome* outcome)
{
    outcome->failed = true;
    line >> outcome->identifier;
    if (outcome->identifier == "-")
        outcome->identifier.clear();
    std::getline(line >> std::ws, outcome->message);
}

// parse_line gets the first word, the stream placed just after it (after the name on a "case"
// line), the open block and a string for its reason. Returning false with that string empty means
// the word is not known here, and the message then quotes the word.
template <typename Block, typename LineParser>
bool read_blocks(const std::string& path, std::vector<Block>* blocks, std::string* problem, LineParser parse_line)
{
    std::ifstream in(path);
    if (!in) {
        *problem = "cannot open " + path;
        return false;
    }
    std::string text;
    Block* open_block = nullptr;
    int line_number = 0;
    while (std::getline(in, text)) {
        ++line_number;
        std::istringstream line(text);
        std::string word;
        // Blank lines and comments are skipped after being counted, so reported line numbers match
        // the file.
        if (!(line >> word) || word[0] == '#')
            continue;
        std::string local_problem;
        if (word == "case") {
            blocks->emplace_back();
            // Adding a block may move the earlier ones in memory, so the pointer is taken anew
            // after each emplace_back.
            open_block = &blocks->back();
            line >> open_block->name;
            if (!parse_line(word, line, open_block, &local_problem) && !local_problem.empty()) {
                *problem = path + ":" + std::to_string(line_number) + ": " + local_problem;
                return false;
            }
        } else if (word == "end") {
            // Until the next "case", any other word is now refused as unexpected.
            open_block = nullptr;
        } else if (open_block == nullptr || !parse_line(word, line, open_block, &local_problem)) {
            *problem = path + ":" + std::to_string(line_number) + ": " +
                       (local_problem.empty() ? "unexpected '" + word + "'" : local_problem);
            return false;
        }
    }
    return true;
}

} // namespace

// Appends to cases without clearing it, so a "like" line can also name a case from a file read
// earlier into the same vector. The parser captures the vector for that search.
bool read_cases(const std::string& path, std::vector<Case>* cases, std::string* problem)
{
    return read_blocks(path, cases, problem,
                       [cases](const std::string& word, std::istringstream& line, Case* c, std::string* why) {
                           if (word == "case")
                               return static_cast<bool>(line >> c->plugin >> c->nlhs);
                           if (word == "in")
                               return parse_inputs(line, c, why);
                           if (word == "like")
                               return parse_like(line, *cases, c, why);
                           if (word != "expect")
                               return false;
                           std::string what;
                           line >> what;
                           if (what == "untouched")
                               c->expect_untouched = true;
                           else if (what == "reference")
                               c->expect_reference = true;
                           else if (what == "error") {
                               // Either an error or an output makes the outcome an expected one.
                               // "untouched" and "reference" set their own flags and leave the
                               // outcome unchecked by themselves.
                               c->expect_outcome = true;
                               parse_error(line, &c->expected);
                           } else if (what == "out") {
                               c->expect_outcome = true;
                               // Each "expect out" line adds one output, so their order in the
                               // file is the order of the slots.
                               c->expected.outputs.emplace_back();
                               return parse_array(line, "double", &c->expected.outputs.back(), why);
                           } else
                               return false;
                           return true;
                       });
}

// Takes the lines that write_result prints. has_activity is set only by an "activity" line, so
// results without one can be told from those that counted zero.
bool read_results(const std::string& path, std::vector<Result>* results, std::string* problem)
{
    return read_blocks(path, results, problem,
                       [](const std::string& word, std::istringstream& line, Result* r, std::string* why) {
                           if (word == "case")
                               return true;
                           if (word == "out") {
                               r->outcome.outputs.emplace_back();
                               return parse_array(line, "double", &r->outcome.outputs.back(), why);
                           }
                           if (word == "error") {
                               parse_error(line, &r->outcome);
                               return true;
                           }
                           if (word == "activity") {
                               r->outcome.has_activity = true;
                               return static_cast<bool>(line >> r->outcome.reads >> r->outcome.created);
                           }
                           return false;
                       });
}

// Padding to 16 digits gives the 18 characters by which parse_value recognises raw bits. Signed
// zeros, infinities and NaN payloads thus survive, which decimal text would not ensure.
std::string hex_bits(double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(bits));
    return text;
}

// Prints one line in the form that parse_array reads; the tag supplies the words before the size.
void write_array(std::FILE* out, const std::string& tag, const Array& array)
{
    std::fprintf(out, "%s %llu %llu", tag.c_str(), static_cast<unsigned long long>(array.rows),
                 static_cast<unsigned long long>(array.columns));
    for (double value : array.values)
        std::fprintf(out, " %s", hex_bits(value).c_str());
    std::fprintf(out, "\n");
}

// The prefix selects the reader: "expect " makes lines for read_cases, an empty one makes lines
// for read_results.
void write_outcome(std::FILE* out, const std::string& prefix, const Outcome& outcome)
{
    if (outcome.failed)
        std::fprintf(out, "%serror %s %s\n", prefix.c_str(),
                     outcome.identifier.empty() ? "-" : outcome.identifier.c_str(), outcome.message.c_str());
    for (const Array& output : outcome.outputs)
        write_array(out, prefix + "out", output);
}

void write_result(std::FILE* out, const std::string& name, const Outcome& outcome)
{
    std::fprintf(out, "case %s\n", name.c_str());
    write_outcome(out, "", outcome);
    if (outcome.has_activity)
        std::fprintf(out, "activity %lld %lld\n", outcome.reads, outcome.created);
    std::fprintf(out, "end\n");
}

// Inputs are written in full, so a case read from "like" or from counts of copies comes out longer
// but no longer depends on another case.
void write_case(std::FILE* out, const Case& c)
{
    std::fprintf(out, "case %s %s %d\n", c.name.c_str(), c.plugin.c_str(), c.nlhs);
    for (const Array& input : c.inputs)
        write_array(out, "in " + input.kind, input);
    if (c.expect_outcome)
        write_outcome(out, "expect ", c.expected);
    if (c.expect_untouched)
        std::fprintf(out, "expect untouched\n");
    if (c.expect_reference)
        std::fprintf(out, "expect reference\n");
    std::fprintf(out, "end\n");
}

// Compares bit patterns, not numbers: a NaN matches the same NaN, while 0 and -0 differ. The kind
// is not compared.
bool same_bits(const Array& a, const Array& b)
{
    if (a.rows != b.rows || a.columns != b.columns || a.values.size() != b.values.size())
        return false;
    // Empty arrays are settled first, since their data pointers may be null and memcmp must not be
    // given null.
    return a.values.empty() || std::memcmp(a.values.data(), b.values.data(), a.values.size() * sizeof(double)) == 0;
}
