// The EXIF fields of TIFF files written by Pillow and tagged by exiftool: the page's
// own fields into IFD0, the Exif directory's into the Exif IFD, and the directories
// patched by hand to show the skipped fields and their warnings.
#include "imaging/Errors.h"
#include "imaging/base/ThreadState.h"
#include "imaging/io/MemorySource.h"
#include "imaging/metadata/EXIFFromTIFF.h"
#include "imaging/metadata/EXIFReader.h"

#include "tests/imaging/HostImages.h"

#include <gtest/gtest.h>

#include <string>

using namespace VevArevoz;

namespace {

const char kProgram[] = R"(
import sys, os, subprocess, struct
from PIL import Image
d = sys.argv[1]
def p(n): return os.path.join(d, n)
def tool(*a): subprocess.run(list(a), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
Image.new('RGB', (5, 3), (10, 20, 30)).save(p('plain.tif'))
Image.new('RGB', (5, 3), (10, 20, 30)).save(p('exif.tif'))
tool('exiftool', '-overwrite_original', '-Make=Canon', '-Model=Test Camera', '-ModifyDate=2024:01:02 03:04:05',
     '-ExposureTime=1/60', '-FNumber=2.8', '-ISO=200', '-DateTimeOriginal=2024:01:02 03:04:05', p('exif.tif'))
b = bytes(open(p('exif.tif'), 'rb').read())
order = '<' if b[:2] == b'II' else '>'
def entries(data, offset):
    n = struct.unpack_from(order + 'H', data, offset)[0]
    return [(offset + 2 + 12 * i, struct.unpack_from(order + 'H', data, offset + 2 + 12 * i)[0]) for i in range(n)]
ifd0 = struct.unpack_from(order + 'I', b, 4)[0]
exif = [struct.unpack_from(order + 'I', b, at + 8)[0] for at, tag in entries(b, ifd0) if tag == 0x8769][0]
def patched(name, change):
    data = bytearray(b); change(data); open(p(name), 'wb').write(bytes(data))
# DateTime of 19 characters instead of 20.
def short_date(data):
    at = [a for a, tag in entries(data, ifd0) if tag == 0x132][0]
    struct.pack_into(order + 'I', data, at + 4, 19)
patched('date19.tif', short_date)
# The Exif directory's first two entries exchanged.
def unsorted(data):
    (a, _), (c, _) = entries(data, exif)[:2]
    first, second = bytes(data[a:a + 12]), bytes(data[c:c + 12])
    data[a:a + 12], data[c:c + 12] = second, first
patched('unsorted.tif', unsorted)
# The Exif directory's last entry renamed to the unknown tag 0xC000.
def unknown(data):
    at = entries(data, exif)[-1][0]
    struct.pack_into(order + 'H', data, at, 0xC000)
patched('unknown.tif', unknown)
# The ISO field (any count) with a count of 2^30 values, far beyond the file.
def huge(data):
    at = [a for a, tag in entries(data, exif) if tag == 0x8827][0]
    struct.pack_into(order + 'I', data, at + 4, 1 << 30)
patched('hugecount.tif', huge)
out = subprocess.run(['exiftool', '-s', '-s', '-s', '-ExifIFD:all', p('exif.tif')], capture_output=True, text=True).stdout
open(p('exif.count'), 'w').write(str(len(out.splitlines())))
)";

HostFixtures File(kProgram);

bool Read(CISEXIFReader& reader, const Bytes& file, int page = 0)
{
    CISIO_Memory source;
    source.OpenRead(file.data(), DWORD(file.size()));
    return reader.ReadFromSource(&source, 0, page);
}

// The thread's log lines that contain `text`, after clearing the log and reading.
int LoggedAfterRead(const Bytes& file, const std::string& text, CISEXIFReader& reader)
{
    std::deque<ISLogEntry>& log = ISThreadStates().GetThreadState()->messageLog;
    log.clear();
    EXPECT_TRUE(Read(reader, file));
    int lines = 0;
    for (const ISLogEntry& e : log)
        lines += e.code == 20 && e.text.find(text) != std::string::npos;
    return lines;
}

TEST(EXIFFromTIFF, PageFieldsAndExifDirectory)
{
    CISEXIFReader reader;
    ASSERT_TRUE(Read(reader, File("exif.tif")));
    EXPECT_EQ(0, reader.Error());
    std::string text;
    EXPECT_TRUE(reader.Lookup(0x010F, 1, text, false));
    EXPECT_EQ("Canon", text);
    EXPECT_TRUE(reader.Lookup(0x0110, 1, text, false));
    EXPECT_EQ("Test Camera", text);
    EXPECT_TRUE(reader.Lookup(0x0132, 1, text, false));
    EXPECT_EQ("2024:01:02 03:04:05", text);
    EXPECT_FALSE(reader.Lookup(0x829A, 1, text, false)); // not in IFD0
    EXPECT_TRUE(reader.Lookup(0x829A, 2, text, false));
    EXPECT_EQ("1/60", text);
    EXPECT_TRUE(reader.Lookup(0x829D, 2, text, true));
    EXPECT_EQ("2.80000", text);
    EXPECT_TRUE(reader.Lookup(0x8827, 2, text, false));
    EXPECT_EQ("200", text);
    EXPECT_TRUE(reader.Lookup(0x9000, 2, text, false));
    EXPECT_EQ("0232", text);

    const CISEXIFData::CEXIFTagBase* make = reader.Directory(kISEXIFDirIFD0).Find(0x010F);
    ASSERT_NE(nullptr, make);
    EXPECT_EQ("Make", make->name);
    EXPECT_EQ(kISTIFFAscii, make->type);
    EXPECT_EQ(1, make->fromTIFF);
    EXPECT_EQ(-1, make->entryPosition);
    const CISEXIFData::CEXIFTagBase* exposure = reader.Directory(kISEXIFDirExif).Find(0x829A);
    ASSERT_NE(nullptr, exposure);
    EXPECT_EQ(kISTIFFRational, exposure->type);
    EXPECT_EQ(1, exposure->fromTIFF);
    // Every field of the Exif directory is a known one.
    EXPECT_EQ(std::stoul(std::string(File("exif.count").begin(), File("exif.count").end())),
              reader.Directory(kISEXIFDirExif).Count());
    // Fields of the table's SHORT rows for LONG tags keep their number.
    EXPECT_TRUE(reader.Lookup(0x0100, 1, text, false));
    EXPECT_EQ("5", text);

    // A TIFF without the EXIF Offset tag: true, nothing read.
    CISEXIFReader plain;
    EXPECT_TRUE(Read(plain, File("plain.tif")));
    EXPECT_EQ(0u, plain.Directory(kISEXIFDirIFD0).Count());
    EXPECT_EQ(0u, plain.Directory(kISEXIFDirExif).Count());
    // A page that does not exist: false.
    CISEXIFReader missing;
    EXPECT_FALSE(Read(missing, File("exif.tif"), 1));
}

TEST(EXIFFromTIFF, SkippedFieldsAndWarnings)
{
    CISEXIFReader shortDate;
    EXPECT_EQ(1, LoggedAfterRead(File("date19.tif"),
                                 "LibTiff Warning: incorrect count for field \"DateTime\" (19, expecting 20); "
                                 "tag ignored",
                                 shortDate));
    std::string text;
    EXPECT_FALSE(shortDate.Lookup(0x0132, 1, text, false));
    EXPECT_TRUE(shortDate.Lookup(0x010F, 1, text, false));

    // Out of order: one warning, every known field still read.
    CISEXIFReader unsorted;
    EXPECT_EQ(1, LoggedAfterRead(File("unsorted.tif"), "tags are not sorted in ascending order", unsorted));
    EXPECT_EQ(std::stoul(std::string(File("exif.count").begin(), File("exif.count").end())),
              unsorted.Directory(kISEXIFDirExif).Count());

    // An unknown private tag: one log line of its own.
    CISEXIFReader unknown;
    const std::string line = "LibTiff Warning: unknown field with tag 49152 (0xc000) in private subdirectory ignored\n";
    EXPECT_EQ(1, LoggedAfterRead(File("unknown.tif"), line, unknown));
    bool exact = false;
    for (const ISLogEntry& e : ISThreadStates().GetThreadState()->messageLog)
        exact |= e.text == line && e.level == kISLogLevelWarning;
    EXPECT_TRUE(exact);
}

TEST(EXIFFromTIFF, DamagedDirectoriesStopQuietly)
{
    // Every cut of the file: a clear result, no crash, no read beyond the data.
    const Bytes& whole = File("exif.tif");
    for (size_t cut = 8; cut < whole.size(); cut += 7) {
        CISEXIFReader reader;
        Read(reader, Bytes(whole.begin(), whole.begin() + cut));
    }
    // A value count far beyond the file is refused before anything is allocated; the
    // directory stops there and keeps the fields before it.
    CISEXIFReader reader;
    EXPECT_EQ(1, LoggedAfterRead(File("hugecount.tif"),
                                 "LibTiff Error: Error fetching data for field \"ISOSpeedRatings\"", reader));
    std::string text;
    EXPECT_TRUE(reader.Lookup(0x829D, 2, text, false));
    EXPECT_FALSE(reader.Lookup(0x8827, 2, text, false));
    EXPECT_FALSE(reader.Lookup(0x9003, 2, text, false));
}

} // namespace
