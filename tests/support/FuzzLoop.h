// The loop shared by the mutation fuzzers that run under Wine: inputs made from seeds
// by mutations, run one at a time for a given time, each in an emptied scratch
// folder. A crash, a hang (one input taking more than 30 s), an exception that
// escapes the target, a file written outside the scratch folder, or a fault the
// target reports through Fail ends the run with exit code 2 and keeps the input as
// crash<extension> in the work folder.
//
//   program WORK_FOLDER SECONDS [SEED_FOLDER]   mutate for SECONDS
//   program WORK_FOLDER --replay INPUT          run one kept input again
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <span>
#include <vector>

namespace fuzz {

using Bytes = std::vector<unsigned char>;

struct Target {
    const char* name;         // in messages: "zip_fuzz"
    const wchar_t* extension; // of the input file and the kept one: L".zip"
    std::vector<Bytes> seeds; // built in; a seed folder adds its files
    // Makes one input from a seed.
    std::function<Bytes(const Bytes& seed, std::mt19937& random)> mutate;
    // Runs the input, written to the file `input`. `scratch` is empty and the only
    // place the target may write to.
    std::function<void(const std::filesystem::path& input, const Bytes& bytes, const std::filesystem::path& scratch,
                       std::mt19937& random)>
        run;
    // Prints what the run saw, after the closing line (may be empty).
    std::function<void()> summary;
};

// Parses the command line and runs the loop; the program's exit code.
int RunFuzzer(int argc, wchar_t** argv, Target& target);

// Ends the run as a fault of the current input: prints the message (a printf format
// of the fuzzer's own), keeps the input, exits with code 2.
[[noreturn]] void Fail(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));

// A target's own mutation, in place.
using Mutation = std::function<void(Bytes& data, std::mt19937& random)>;
// One generic byte mutation at a random place: a flipped bit, a random byte, an
// interesting 16- or 32-bit value, truncation, a chunk of up to 64 bytes cut out or
// copied elsewhere.
void MutateBytes(Bytes& data, std::mt19937& random);
// A copy of `seed` after one to four mutations, each chosen evenly among the generic
// ones and `extra`.
Bytes Mutate(const Bytes& seed, std::mt19937& random, std::span<const Mutation> extra = {});

// A value near a boundary: 0, 1, 4, 12, 0x7F, 0xFF, 0xFFFF, 0x10000, 0x7FFFFFFF,
// 0xFFFFFFFF, 0xFFFFFFFE.
uint32_t InterestingValue(std::mt19937& random);
// Stores the low `width` bytes of `value` little-endian at `at`, as far as the data goes.
void PutLe(Bytes& data, size_t at, uint64_t value, int width);

Bytes ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const Bytes& data);
// Empties the folder (read-only files included) and creates it again.
void ClearFolder(const std::filesystem::path& folder);

} // namespace fuzz
