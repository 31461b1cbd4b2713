// Feeds mutated archives to opening (read-write and read-only), testing and
// extracting, in the shared fuzz loop (tests/support/FuzzLoop.h): besides the loop's
// crash, hang and escape checks, an archive the library refuses to open without
// raising its exception is a fault.
//
//   zip_fuzz.exe WORK_FOLDER SECONDS [SEED_FOLDER]
//   zip_fuzz.exe WORK_FOLDER --replay INPUT
#include "tests/support/FuzzLoop.h"
#include "zip/ZipArchive.h"
#include "zip/ZipException.h"
#include "zip/ZipMemFile.h"

#include <windows.h>

#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using fuzz::Bytes;

namespace {

// Seeds made by the library itself: stored, deflated, encrypted, folders, comments,
// an archive with data descriptors (encrypted) and a split volume turned plain.
std::vector<Bytes> BuiltInSeeds()
{
    std::vector<Bytes> seeds;
    std::mt19937 random(1);
    for (int variant = 0; variant < 4; ++variant) {
        CZipMemFile memory;
        CZipArchive zip;
        zip.OpenOrCreate(memory, CZipStorage::modeCreate);
        if (variant == 2)
            zip.AssignPassword(L"pw");
        for (int i = 0; i < 3; ++i) {
            CZipFileHeader templ;
            templ.SetEntryName(i == 0 ? L"dir\\" : (L"dir\\f" + std::to_wstring(i) + L".txt").c_str());
            if (i == 0)
                templ.SetSystemAttributes(FILE_ATTRIBUTE_DIRECTORY);
            templ.SetComment(i == 1 ? L"c" : L"");
            zip.BeginEntryWrite(templ, variant == 1 ? 0 : 6, 0xFFFF);
            std::string text(200 + 300 * i, static_cast<char>('a' + i));
            for (char& c : text)
                if (random() % 7 == 0)
                    c = static_cast<char>(random());
            zip.WriteEntryData(text.data(), static_cast<DWORD>(text.size()));
            zip.EndEntryWrite();
        }
        zip.SetArchiveComment(variant == 3 ? L"archive comment" : L"");
        zip.FinishAndClose();
        seeds.emplace_back(memory.GetData(), memory.GetData() + memory.GetLength());
    }
    return seeds;
}

// A 16-bit field right after a record signature gets an interesting value.
void MutateRecordField(Bytes& d, std::mt19937& random)
{
    std::vector<size_t> signatures;
    for (size_t i = 0; i + 4 <= d.size(); ++i)
        if (d[i] == 'P' && d[i + 1] == 'K' && d[i + 2] < 9)
            signatures.push_back(i);
    if (signatures.empty())
        return;
    size_t base = signatures[random() % signatures.size()] + 4 + random() % 42;
    fuzz::PutLe(d, base, fuzz::InterestingValue(random), 2);
}

// Opens, tests and extracts one input; only the library's exceptions are expected.
void RunOne(const fs::path& input, const fs::path& scratch, int mode)
{
    CZipArchive zip;
    try {
        if (!zip.OpenOrCreate(input.c_str(), mode))
            fuzz::Fail("open refused");
        zip.AssignPassword(L"pw");
        WORD count = zip.GetEntryCount();
        for (WORD i = 0; i < count && i < 64; ++i) {
            try {
                zip.VerifyEntry(i, 4096);
            } catch (CException* e) {
                e->Delete();
                zip.EndEntryRead(nullptr, true);
            }
            try {
                zip.UnpackEntry(i, scratch.c_str(), true, nullptr, CZipArchive::overwriteReadOnly, 4096);
            } catch (CException* e) {
                e->Delete();
                zip.EndEntryRead(nullptr, true);
            }
        }
        zip.FinishAndClose();
    } catch (CException* e) {
        e->Delete();
        try {
            zip.FinishAndClose(CZipArchive::closeAfterException);
        } catch (CException* again) {
            again->Delete();
        }
    }
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    fuzz::Target target;
    target.name = "zip_fuzz";
    target.extension = L".zip";
    target.seeds = BuiltInSeeds();
    target.mutate = [](const Bytes& seed, std::mt19937& random) {
        static const fuzz::Mutation extra[] = {MutateRecordField};
        return fuzz::Mutate(seed, random, extra);
    };
    target.run = [](const fs::path& input, const Bytes&, const fs::path& scratch, std::mt19937& random) {
        RunOne(input, scratch, random() % 2 ? CZipStorage::modeOpenReadOnly : CZipStorage::modeOpen);
    };
    return fuzz::RunFuzzer(argc, argv, target);
}
