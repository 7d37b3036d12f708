#pragma once

// The text format that every host's runner shares: a file of cases (plug-in, requested outputs,
// inputs, expectations) and a file of results, one block per case.
//
//   case NAME PLUGIN NLHS            result blocks:  case NAME
//   in KIND ROWS COLUMNS VALUES...                   out ROWS COLUMNS HEX...   (one per output)
//   expect out ROWS COLUMNS VALUES...                error IDENTIFIER|- MESSAGE
//   expect error IDENTIFIER|- MESSAGE                activity READS CREATED    (test host only)
//   expect untouched                                 end
//   expect reference
//   end
//
// A value is 0x and 16 hex digits (the bits of a double) or a decimal number, NaN, Inf or -Inf.
// Results always carry the bits, so that files compare byte for byte.
//
// Two short forms in cases:
//   COPIES*VALUE                      that many copies of a value ("46341*1")
//   in COPIES*KIND ROWS COLUMNS ...   that many copies of an input ("in 5*double 1 1 1")
//   like NAME POSITION KIND ROWS COLUMNS VALUES...
//                                     as the first input line: the inputs of the earlier case NAME,
//                                     but for input POSITION (from 1), which is the array given;
//                                     later "in" lines add inputs after them
// `mexhost expand` writes a file's cases in the long form; `mexhost same_cases` tells whether two
// files hold the same cases as read, which shows that a rewritten table still means what it did.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct Array {
    std::string kind = "double";
    uint64_t rows = 0;
    uint64_t columns = 0;
    std::vector<double> values;
};

struct Outcome {
    bool failed = false;
    std::string identifier; // empty when the error had none
    std::string message;
    std::vector<Array> outputs;
    bool has_activity = false;
    long long reads = 0;
    long long created = 0;
};

struct Case {
    std::string name;
    std::string plugin;
    int nlhs = 0;
    std::vector<Array> inputs;
    bool expect_outcome = false;
    Outcome expected;
    bool expect_untouched = false;
    bool expect_reference = false;
};

struct Result {
    std::string name;
    Outcome outcome;
};

bool read_cases(const std::string& path, std::vector<Case>* cases, std::string* problem);
bool read_results(const std::string& path, std::vector<Result>* results, std::string* problem);
// "TAG ROWS COLUMNS HEX..." on one line.
void write_array(std::FILE* out, const std::string& tag, const Array& array);
// The error or output lines of an outcome, each tag after `prefix` ("" in results, "expect " in cases).
void write_outcome(std::FILE* out, const std::string& prefix, const Outcome& outcome);
void write_result(std::FILE* out, const std::string& name, const Outcome& outcome);
// A case in the long form, every value as its bits.
void write_case(std::FILE* out, const Case& c);

std::string hex_bits(double value);
bool same_bits(const Array& a, const Array& b);
