// Shared by the parts of the encryption core's fuzz program (core_fuzz.exe): the
// password of its seeds, the two kinds of input, the mutations beyond the generic
// ones, and the checks of each reader against a small model of its format.
#pragma once

#include "tests/support/FuzzLoop.h"

#include <filesystem>
#include <random>
#include <string>
#include <vector>

using fuzz::Bytes;

// Every seed is encrypted under this password; scripts/fuzz-core uses it too.
constexpr const wchar_t* kFuzzPassword = L"quorvel fuzz";

// A name input is "NAME" followed by the name's UTF-16LE code units; any other
// input is an encrypted file.
bool IsNameInput(const Bytes& input);
Bytes NameInput(const std::wstring& name);
// The name of a name input, up to its first NUL.
std::wstring NameOf(const Bytes& input);

// Encrypted files made by the library under kFuzzPassword in `folder`: several
// sizes, with and without a CRC and a recovery record, names of ASCII, accented and
// CJK text, some cut to fit the header.
std::vector<Bytes> CipherSeeds(const std::filesystem::path& folder);
// Folder names and backup entry paths enciphered under kFuzzPassword.
std::vector<Bytes> NameSeeds();

// Changes a field of the plaintext header (length, name length, name bytes, flags,
// CRC words) and encrypts the header again with the file's key and IV.
void MutateHeader(Bytes& file, std::mt19937& random);
// Changes the recovery record at the end: its fields, the blocks it protects, its
// CRCs or parity, or a record written anew with another block size.
void MutateRecord(Bytes& file, std::mt19937& random);
// One to three character changes that keep the text a name input.
void MutateName(Bytes& input, std::mt19937& random);

// Decrypts `input` through every decrypting call and compares results, written
// bytes, stored name and memory buffer with what the format says. Writes only in
// `scratch`.
void CheckCipher(const std::filesystem::path& input, const Bytes& bytes, const std::filesystem::path& scratch);
// Verifies `input` and repairs a copy of it in `scratch`, comparing results, block
// counts and the repaired bytes with what the record says.
void CheckRecord(const std::filesystem::path& input, const Bytes& bytes, const std::filesystem::path& scratch);
// Deciphers the name as a name, a path and a path's last component.
void CheckName(const std::wstring& name);

// What the run saw, for the closing lines.
struct CoreFuzzStats {
    unsigned long long decrypted = 0;     // inputs every decrypting call read in full
    unsigned long long crcMismatch = 0;   // -6 from the CRC test
    unsigned long long partial = 0;       // data shorter than the length field
    unsigned long long refused = 0;       // header refused
    unsigned long long verified[6] = {};  // Verify results 0..5
    unsigned long long repaired = 0;      // Repair returned 0
    unsigned long long names = 0;         // name inputs
    unsigned long long deciphered = 0;    // of them deciphered to another name
};
extern CoreFuzzStats g_stats;
