// The palette builders and the ditherer against QuantizeReference.py, a separate
// Python model of the same rules, on images of mixed content and odd sizes.
#include "imaging/base/ImgOp.h"
#include "imaging/palette/Quantize.h"

#include "tests/imaging/TestBytes.h"
#include "tests/support/HostTool.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

using namespace VevArevoz;

namespace {

// Smooth gradients with noise, flat patches and a few saturated pixels: many colour
// cells of very different weights.
Bytes TestImage(UINT width, UINT height, UINT pixelSize, UINT stride, unsigned seed)
{
    const Bytes noise = RandomRow(static_cast<size_t>(width) * height * 4, seed);
    Bytes image(static_cast<size_t>(stride) * height, 0xCD);
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x) {
            const size_t n = (static_cast<size_t>(y) * width + x) * 4;
            BYTE* p = &image[static_cast<size_t>(y) * stride + x * pixelSize];
            const bool flat = (x / 5 + y / 4) % 3 == 0;
            p[0] = flat ? 200 : static_cast<BYTE>(x * 255 / width + (noise[n] & 15));
            p[1] = flat ? 40 : static_cast<BYTE>(y * 255 / height ^ (noise[n + 1] & 7));
            p[2] = noise[n + 2] % 7 == 0 ? 255 : static_cast<BYTE>((x + y) * 4 + (noise[n + 2] & 3));
            if (pixelSize == 4)
                p[3] = noise[n + 3];
        }
    return image;
}

std::string Reference(const std::wstring& file, UINT width, UINT height, UINT stride, const char* builder,
                      UINT wanted, int kind, int limit, DWORD flags)
{
    const char* source = std::getenv("QUORVEL_SOURCE");
    HostToolResult r = RunHostTool({"/usr/bin/python3", std::string(source ? source : ".") +
                                    "/tests/imaging/QuantizeReference.py", HostPath(file), std::to_string(width),
                                    std::to_string(height), std::to_string(stride), builder, std::to_string(wanted),
                                    std::to_string(kind), std::to_string(limit), std::to_string(flags)});
    EXPECT_EQ(0, r.exitCode) << r.err;
    return r.out;
}

TEST(QuantizeReference, BuildersAndDitherMatchTheModel)
{
    struct Case {
        const char* builder;
        UINT width, height, wanted;
        int kind, limit;
        DWORD flags;
    } cases[] = {
        {"tree", 37, 23, 16, 1, 20, 0},    {"tree", 40, 31, 256, 0, 20, 1}, {"tree", 19, 11, 300, 1, 0, 0},
        {"tree", 33, 17, 5, 1, 127, 2},    {"tree", 1, 9, 4, 1, 20, 0},     {"tree", 1, 9, 4, 0, 20, 0},
        {"octree", 37, 23, 16, 1, 20, 4},  {"octree", 29, 13, 7, 0, 20, 5}, {"octree", 31, 21, 64, 1, 20, 6},
        {"octree", 23, 19, 1, 1, 20, 4},
    };
    const std::wstring folder = TestFolder();
    for (const Case& c : cases) {
        std::ostringstream name;
        name << c.builder << " " << c.width << "x" << c.height << " wanted " << c.wanted << " kind " << c.kind
             << " limit " << c.limit << " flags " << c.flags;
        const UINT pixelSize = (c.flags & 2) ? 4 : 3;
        const UINT stride = c.width * pixelSize + 5;
        const Bytes image = TestImage(c.width, c.height, pixelSize, stride, c.width * 31 + c.flags);
        const std::wstring file = folder + L"\\image.raw";
        WriteFileBytes(file, image);

        RGBQUAD palette[300] = {};
        const bool tree = std::string(c.builder) == "tree";
        const UINT wanted = tree ? std::min(c.wanted, 256u) : c.wanted;
        UINT count = 0;
        if (tree) {
            CISImgQuantize quantize;
            count = quantize.BuildPalette(image.data(), c.width, c.height, stride, c.wanted, palette, c.flags);
            ASSERT_EQ(0, quantize.error) << name.str();
        } else {
            CISImgOctree octree;
            count = octree.Build(image.data(), c.width, c.height, stride, c.wanted, palette, c.flags);
            ASSERT_EQ(0, octree.error) << name.str();
        }
        const Bytes before(reinterpret_cast<const BYTE*>(palette), reinterpret_cast<const BYTE*>(palette + 256));
        Bytes indices(static_cast<size_t>(c.width + 3) * c.height, 0xEE);
        CISImgOp op;
        ASSERT_TRUE(op.ISDitherToPalette(image.data(), indices.data(), c.width, c.height, stride, c.width + 3, wanted,
                                         palette, c.kind, c.limit, c.flags))
            << name.str() << " error " << op.error;
        EXPECT_EQ(0, std::memcmp(before.data(), palette, before.size())) << name.str() << ": the palette is input";

        Bytes written;
        for (UINT i = 0; i < (tree ? wanted : count); ++i)
            written.insert(written.end(), {palette[i].rgbBlue, palette[i].rgbGreen, palette[i].rgbRed});
        Bytes packed;
        for (UINT y = 0; y < c.height; ++y)
            packed.insert(packed.end(), indices.begin() + y * (c.width + 3), indices.begin() + y * (c.width + 3) + c.width);
        const std::string ours = (written.empty() ? std::string("-") : Hex(written.data(), written.size())) + " " +
                                 std::to_string(count) + " " + Hex(packed.data(), packed.size()) + "\n";
        EXPECT_EQ(Reference(file, c.width, c.height, stride, c.builder, c.wanted, c.kind, c.limit, c.flags), ours)
            << name.str();
    }
}

} // namespace
