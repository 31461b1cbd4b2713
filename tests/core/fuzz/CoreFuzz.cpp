// Fuzzes the encryption core's readers of outside data in the shared fuzz loop
// (tests/support/FuzzLoop.h): the encrypted file reader (ProcessFile with and
// without the CRC flag, DecryptToSharedFile, DecryptToMemory, ReadStoredName), the
// recovery record reader (Verify, Repair) and the folder-name decipherer. Each
// result is checked against a model of the format, besides the loop's crash, hang
// and escape checks.
//
//   core_fuzz.exe WORK_FOLDER SECONDS [SEED_FOLDER]
//   core_fuzz.exe WORK_FOLDER --replay INPUT
#include "tests/core/fuzz/CoreFuzz.h"

#include "core/FileCipher.h"
#include "core/FileKeys.h"
#include "core/RecoveryRecord.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace fs = std::filesystem;

CoreFuzzStats g_stats;

namespace {

Bytes Plaintext(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes data(size);
    for (unsigned char& c : data)
        c = seed % 2 ? static_cast<unsigned char>(random()) : static_cast<unsigned char>('a' + random() % 26);
    return data;
}

void PrintSummary()
{
    const CoreFuzzStats& s = g_stats;
    printf("  decryptions: %llu read in full, %llu CRC mismatches, %llu short of data, %llu headers refused\n",
           s.decrypted, s.crcMismatch, s.partial, s.refused);
    printf("  records: %llu intact, %llu missing, %llu bad, %llu with one bad block (%llu repaired), %llu with more\n",
           s.verified[0], s.verified[2], s.verified[3], s.verified[5], s.repaired, s.verified[4]);
    printf("  names: %llu, %llu of them deciphered to a name\n", s.names, s.deciphered);
}

} // namespace

std::vector<Bytes> CipherSeeds(const fs::path& folder)
{
    struct Seed {
        size_t size;
        std::wstring name;
        bool crc, record;
    };
    const std::wstring cjk = L"\x8cc7\x6599 \x5831\x544a\x66f8";
    const Seed seeds[] = {
        {0, L"notes.txt", true, false},
        {0, L"empty.bin", false, true},
        {1, L"R\x00e9sum\x00e9 \x00e9t\x00e9.docx", false, false},
        {127, cjk + L".xlsx", true, true},
        {128, L"data.bin", false, true},
        {129, std::wstring(80, L'\x8cc7') + L".txt", true, false},  // cut to fit, the extension kept
        {300, L"notes.txt", true, false},
        {1000, std::wstring(130, L'n') + L".log", true, true},        // shortened to 115 characters
        {5000, L"\x00e9t\x00e9 \x00e0 Paris.jpg", true, true},
        {5000, cjk + L".pdf", false, false},
    };
    fuzz::ClearFolder(folder);
    std::vector<Bytes> made;
    unsigned variant = 0;
    for (const Seed& s : seeds) {
        const fs::path plain = folder / s.name, encrypted = folder / L"seed.dat";
        fuzz::WriteBytes(plain, Plaintext(s.size, ++variant));
        CFileCipher cipher;
        CString name;
        int result = cipher.ProcessFile(plain.c_str(), encrypted.c_str(), 0, name, nullptr, s.crc);
        CRecoveryRecord record;
        if (result == 0 && s.record)
            result = record.Append(encrypted.c_str());
        if (result != 0) {
            fprintf(stderr, "core_fuzz: a seed cannot be made (%d)\n", result);
            ExitProcess(1);
        }
        made.push_back(fuzz::ReadBytes(encrypted));
    }
    fuzz::ClearFolder(folder);
    return made;
}

int wmain(int argc, wchar_t** argv)
{
    SetNameKeyFromPassword(kFuzzPassword);
    SetFileKeyFromHash(g_nameKey);

    fuzz::Target target;
    target.name = "core_fuzz";
    target.extension = L".dat";
    if (argc >= 3 && std::wstring(argv[2]) != L"--replay") {
        target.seeds = CipherSeeds(fs::path(argv[1]) / L"seeds-made");
        for (Bytes& seed : NameSeeds())
            target.seeds.push_back(std::move(seed));
    }
    target.mutate = [](const Bytes& seed, std::mt19937& random) {
        Bytes input = seed;
        if (IsNameInput(seed)) {
            MutateName(input, random);
            return input;
        }
        // Bytes of the file as it is, fields of the header in the clear, or the record.
        switch (random() % 3) {
        case 0: {
            static const fuzz::Mutation extra[] = {MutateHeader, MutateRecord};
            return fuzz::Mutate(seed, random, extra);
        }
        case 1:
            for (int n = 1 + random() % 2; n > 0; --n)
                MutateHeader(input, random);
            return input;
        default:
            for (int n = 1 + random() % 2; n > 0; --n)
                MutateRecord(input, random);
            return input;
        }
    };
    target.run = [](const fs::path& input, const Bytes& bytes, const fs::path& scratch, std::mt19937&) {
        if (IsNameInput(bytes)) {
            CheckName(NameOf(bytes));
            return;
        }
        CheckCipher(input, bytes, scratch);
        CheckRecord(input, bytes, scratch);
    };
    target.summary = PrintSummary;
    return fuzz::RunFuzzer(argc, argv, target);
}
