// The EXIF reader on JPEG files written by real tools: Pillow writes every tag type in
// both byte orders, exiftool writes the usual camera directories, a GPS directory, a
// user comment and a thumbnail. Every value is compared with what exiftool reads.
#include "imaging/ImgApi.h"
#include "imaging/io/DataSource.h"
#include "imaging/metadata/EXIFReader.h"

#include "tests/support/HostTool.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace VevArevoz;

namespace {

// Pillow writes an 8x8 JPEG whose IFD0 holds one tag of each type.
const char* const kPillowWriter = R"(
import sys, struct
from PIL import Image, TiffImagePlugin
R = TiffImagePlugin.IFDRational
path, order = sys.argv[1], sys.argv[2]
tags = [
    (0xC001, 1, b"\x01\x10\xfe"), (0xC002, 1, bytes(range(1, 7))), (0xC003, 2, "Cam"),
    (0xC004, 2, "Quorvel camera"), (0xC005, 3, (6,)), (0xC006, 3, (1, 65535, 3)),
    (0xC007, 4, (4000000000,)), (0xC008, 4, (1, 2)), (0xC009, 5, (R(72, 1), R(1, 3))),
    (0xC00A, 6, (-1, 127)), (0xC00B, 7, b"abcde"), (0xC00C, 8, (-2, 300)), (0xC00D, 9, (-70896,)),
    (0xC00E, 10, (R(-1, 3),)), (0xC00F, 11, (1.5, -8.5)), (0xC010, 12, (-2.25, 1e10)),
    (0x0112, 3, (8,)),
]
ifd = TiffImagePlugin.ImageFileDirectory_v2()
ifd._endian = "<" if order == "II" else ">"
for tag, typ, value in tags:
    ifd[tag] = value
    ifd.tagtype[tag] = typ
head = (b"II\x2a\x00" if order == "II" else b"MM\x00\x2a") + struct.pack(ifd._endian + "I", 8)
Image.new("RGB", (8, 8), (10, 20, 30)).save(path, "JPEG", exif=b"Exif\x00\x00" + head + ifd.tobytes(8))
)";

using ToolTags = std::map<std::pair<int, int>, std::string>; // (directory, tag) -> value

// What exiftool reads from the file, by our directory index and tag number.
ToolTags ExiftoolTags(const std::wstring& file)
{
    const HostToolResult r = RunHostTool({"exiftool", "-a", "-u", "-n", "-H", "-G1", "-s", "-IFD0:all",
                                          "-ExifIFD:all", "-InteropIFD:all", "-IFD1:all", "-GPS:all",
                                          HostPath(file)});
    EXPECT_EQ(0, r.exitCode) << r.err;
    const std::map<std::string, int> groups = {{"[IFD0]", kISEXIFDirIFD0}, {"[ExifIFD]", kISEXIFDirExif},
                                               {"[InteropIFD]", kISEXIFDirInterop}, {"[IFD1]", kISEXIFDirIFD1},
                                               {"[GPS]", kISEXIFDirGPS}};
    ToolTags tags;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string group, id;
        fields >> group >> id;
        const size_t colon = line.find(" : ");
        if (!groups.count(group) || id.rfind("0x", 0) != 0 || colon == std::string::npos)
            continue; // composite values such as the thumbnail image
        tags[{groups.at(group), std::stoi(id, nullptr, 16)}] = line.substr(colon + 3);
    }
    return tags;
}

// Numbers and words of a value, split at spaces, commas and colons (exiftool lists
// values with spaces and writes times with colons).
std::vector<std::string> Tokens(const std::string& text)
{
    std::vector<std::string> out;
    std::string token;
    for (char c : text + " ") {
        if (c == ' ' || c == ',' || c == ':') {
            if (!token.empty())
                out.push_back(token);
            token.clear();
        } else {
            token += c;
        }
    }
    return out;
}

bool SameValues(const std::vector<std::string>& a, const std::vector<std::string>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char* endA;
        char* endB;
        const double x = std::strtod(a[i].c_str(), &endA);
        const double y = std::strtod(b[i].c_str(), &endB);
        const bool numbers = *endA == 0 && *endB == 0;
        if (numbers ? std::fabs(x - y) > 1e-4 * std::max(1.0, std::fabs(y)) : a[i] != b[i])
            return false;
    }
    return true;
}

// Our value against exiftool's. Bytes are compared as numbers or, for text kept in
// undefined bytes (version numbers), as characters; GPS angles as decimal degrees.
bool Agrees(const CISEXIFData::CEXIFTagBase& tag, const std::string& tool)
{
    const std::vector<std::string> theirs = Tokens(tool);
    std::vector<std::string> ours = Tokens(tag.ToText(true));
    if (SameValues(ours, theirs))
        return true;
    if (std::string(tag.typeName) == "U8") {
        std::string characters;
        for (std::string& t : ours) {
            const int value = std::stoi(t.substr(1), nullptr, 16);
            characters += static_cast<char>(value);
            t = std::to_string(value);
        }
        return SameValues(ours, theirs) || characters == tool;
    }
    if (ours.size() == 3 && theirs.size() == 1) {
        const double degrees = std::stod(ours[0]) + std::stod(ours[1]) / 60 + std::stod(ours[2]) / 3600;
        return std::fabs(degrees - std::stod(theirs[0])) < 1e-6;
    }
    return false;
}

// Reads the file's EXIF and compares every directory with exiftool's reading, in both
// directions; pointer tags, the thumbnail offset and the user comment (exiftool shows
// it without its character-code prefix) are left to the callers.
void ExpectSameAsExiftool(const std::wstring& file, CISEXIFReader& reader, int flags)
{
    CISIO* source = img_OpenFileSourceW(file.c_str());
    ASSERT_TRUE(source);
    EXPECT_TRUE(reader.ReadFromSource(source, flags, 0));
    img_CloseSource(source);
    const ToolTags tool = ExiftoolTags(file);
    ASSERT_FALSE(tool.empty());
    for (const auto& [key, value] : tool) {
        if (key.second == 0x0201 || key.second == 0x9286)
            continue;
        const CISEXIFData::CEXIFTagBase* tag = reader.Directory(key.first).Find(WORD(key.second));
        SCOPED_TRACE(testing::Message() << "directory " << key.first << " tag 0x" << std::hex << key.second);
        ASSERT_TRUE(tag);
        EXPECT_TRUE(Agrees(*tag, value)) << tag->ToText(true) << " / " << value;
    }
    for (int d = 0; d < kISEXIFDirMakerNote; ++d) {
        for (size_t i = 0; i < reader.Directory(d).Count(); ++i) {
            const WORD t = reader.Directory(d).At(i)->tag;
            if (t != kISEXIFTagExifIFD && t != kISEXIFTagGPSIFD && t != kISEXIFTagInteropIFD) {
                EXPECT_TRUE(tool.count({d, t})) << "directory " << d << " tag " << t;
            }
        }
    }
}

TEST(EXIFTools, EveryTypeWrittenByPillow)
{
    for (const char* order : {"II", "MM"}) {
        SCOPED_TRACE(order);
        const std::wstring file = TestFolder() + L"\\pillow-" + Wide(order) + L".jpg";
        const HostToolResult r = RunHostPython(kPillowWriter, {HostPath(file), order});
        ASSERT_EQ(0, r.exitCode) << r.err;
        CISEXIFReader reader;
        ExpectSameAsExiftool(file, reader, 0);
        EXPECT_EQ(std::string(order) == "MM", reader.IsBigEndian());
        EXPECT_EQ(17u, reader.Directory(kISEXIFDirIFD0).Count());
        EXPECT_EQ("-2.25000, 10000000000.00000", reader.Directory(kISEXIFDirIFD0).Find(0xC010)->ToText(false));
        EXPECT_EQ("-1/3", reader.Directory(kISEXIFDirIFD0).Find(0xC00E)->ToText(false));
    }
}

TEST(EXIFTools, CameraDirectoriesWrittenByExiftool)
{
    const std::wstring folder = TestFolder();
    const HostToolResult made = RunHostPython(
        "import sys\nfrom PIL import Image\n"
        "Image.new('RGB', (64, 48), (200, 10, 10)).save(sys.argv[1] + '/plain.jpg', 'JPEG')\n"
        "Image.new('RGB', (16, 12), (0, 200, 10)).save(sys.argv[1] + '/thumb.jpg', 'JPEG')\n",
        {HostPath(folder)});
    ASSERT_EQ(0, made.exitCode) << made.err;
    const Bytes thumbnail = ReadFileBytes(folder + L"\\thumb.jpg");
    for (const char* order : {"II", "MM"}) {
        SCOPED_TRACE(order);
        const std::wstring file = folder + L"\\camera-" + Wide(order) + L".jpg";
        const HostToolResult r = RunHostTool(
            {"exiftool", "-q", "-o", HostPath(file), std::string("-ExifByteOrder=") + order, "-Make=Canon",
             "-Model=Quorvel X1", "-Orientation#=6", "-XResolution=300", "-ExposureTime=1/250", "-FNumber=2.8",
             "-ISO=200", "-ExifVersion=0231", "-DateTimeOriginal=2024:01:02 03:04:05",
             "-ExposureCompensation=-0.7", "-UserComment=Hello there", "-GPSLatitude=12.5",
             "-GPSLatitudeRef=S", "-GPSLongitude=30.25", "-GPSAltitude=100.5", "-GPSTimeStamp=10:20:30",
             "-InteropIndex=R98", "-ThumbnailImage<=" + HostPath(folder + L"\\thumb.jpg"),
             HostPath(folder + L"\\plain.jpg")});
        ASSERT_EQ(0, r.exitCode) << r.err;

        CISEXIFReader reader;
        ExpectSameAsExiftool(file, reader, kISEXIFThumbnail | kISEXIFUserComment);
        EXPECT_EQ(0, reader.Error());
        EXPECT_EQ(std::string(order) == "MM", reader.IsBigEndian());
        ASSERT_EQ(thumbnail.size(), reader.ThumbnailSize());
        EXPECT_EQ(thumbnail, Bytes((const BYTE*)reader.Thumbnail(), (const BYTE*)reader.Thumbnail() + thumbnail.size()));
        UINT size = 0;
        void* comment = reader.TakeUserComment(size);
        ASSERT_TRUE(comment);
        EXPECT_EQ(std::string("ASCII\0\0\0Hello there", 19), std::string((const char*)comment, size));
        GlobalFree(comment);
        std::string text;
        EXPECT_TRUE(reader.Lookup(kISEXIFTagExposureTime, 2, text, false));
        EXPECT_EQ("1/250", text);
        EXPECT_EQ("ExposureTime", reader.Directory(kISEXIFDirExif).Find(kISEXIFTagExposureTime)->name);
        EXPECT_EQ("GPSAltitude", reader.Directory(kISEXIFDirGPS).Find(6)->name);

        // The orientation query of the JPEG reader decodes that one entry.
        CISEXIFReader orientation;
        orientation.SetOnlyTag(kISEXIFTagOrientation);
        CISIO* source = img_OpenFileSourceW(file.c_str());
        ASSERT_TRUE(orientation.ReadFromSource(source, 0, 0));
        img_CloseSource(source);
        EXPECT_TRUE(orientation.Lookup(kISEXIFTagOrientation, 1, text, false));
        EXPECT_EQ("6", text);
        size_t tags = 0;
        for (int d = 0; d < kISEXIFDirCount; ++d)
            tags += orientation.Directory(d).Count();
        EXPECT_EQ(1u, tags);
    }
}

} // namespace
