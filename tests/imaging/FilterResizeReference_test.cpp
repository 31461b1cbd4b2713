// The filtered resampling against FilterResizeReference.py, a separate Python model,
// for every kernel, shrinking and enlarging, with odd sizes.
#include "imaging/resample/FilterResize.h"

#include "tests/imaging/TestBytes.h"
#include "tests/support/HostTool.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace VevArevoz;

namespace {

TEST(FilterResizeReference, EveryKernelMatchesTheModel)
{
    const std::wstring file = TestFolder() + L"\\source.raw";
    const char* root = std::getenv("QUORVEL_SOURCE");
    const std::string model = std::string(root ? root : ".") + "/tests/imaging/FilterResizeReference.py";
    struct Size {
        UINT sw, sh, tw, th, channels;
        int kind;
    } sizes[] = {{31, 17, 13, 7, 3, kISFilterChannels}, {9, 6, 25, 14, 1, kISFilterChannels},
                 {21, 13, 40, 5, 1, kISFilterOneBit}};
    for (int id = 0; id <= 13; ++id)
        for (const Size& s : sizes) {
            const UINT stride = (s.kind == kISFilterOneBit ? (s.sw + 7) / 8 : s.sw * s.channels) + 3;
            const Bytes source = RandomRow(static_cast<size_t>(stride) * s.sh, id * 7 + s.sw);
            WriteFileBytes(file, source);
            Bytes target(static_cast<size_t>(s.tw) * s.th * s.channels);
            CISFilterResize resize;
            ASSERT_TRUE(resize.Resize(source.data(), s.sw, s.sh, target.data(), s.tw, s.th, s.channels, id, stride,
                                      s.tw * s.channels, nullptr, 0, s.kind))
                << id << ": " << resize.error;
            HostToolResult r = RunHostTool({"/usr/bin/python3", model, HostPath(file), std::to_string(s.sw),
                                            std::to_string(s.sh), std::to_string(stride), std::to_string(s.tw),
                                            std::to_string(s.th), std::to_string(s.channels), std::to_string(id),
                                            std::to_string(s.kind), "0"});
            ASSERT_EQ(0, r.exitCode) << r.err;
            const std::string expected = r.out.substr(0, r.out.find('\n'));
            ASSERT_EQ(expected.size(), target.size() * 2) << id;
            // The trigonometric kernels may differ from the model's in their last bit,
            // which can move a truncated sum across a whole value: allow 1, rarely.
            size_t off = 0;
            for (size_t i = 0; i < target.size(); ++i) {
                const int want = std::stoi(expected.substr(2 * i, 2), nullptr, 16);
                EXPECT_LE(std::abs(want - target[i]), 1) << "filter " << id << " sample " << i;
                off += want != target[i];
            }
            const bool exactKernel = id != 2 && id != 3 && id != 8 && id != 10 && id != 12;
            EXPECT_LE(off, exactKernel ? 0u : target.size() / 100) << "filter " << id << " " << s.sw << "x" << s.sh;
        }
}

} // namespace
