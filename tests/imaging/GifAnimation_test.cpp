// The GIF animation: frames of animations written by Pillow and ImageMagick compared
// with Pillow's rendering of each frame, and small animations built here for the
// looping rules, disposal, palettes, placement and the errors.
#include "imaging/ImgApi.h"
#include "imaging/io/DataSource.h"

#include "tests/imaging/GifBuilder.h"
#include "tests/imaging/HostImages.h"

#include <gtest/gtest.h>

using namespace VevArevoz;

namespace {

const char kProgram[] = R"(
import sys, os, subprocess
from PIL import Image
d = sys.argv[1]
def p(n): return os.path.join(d, n)
def frames(name):
    im = Image.open(p(name))
    out = b''
    for i in range(im.n_frames):
        im.seek(i)
        out += im.convert('RGBA').tobytes()
    open(p(name + '.rgba'), 'wb').write(out)
A = 12
def frame(seed, colours):
    f = Image.new('P', (A, A))
    f.putdata([((x + seed) * (y + 1) + seed) % colours for y in range(A) for x in range(A)])
    return f
pal = bytes((i * 23 + k * 70) % 256 for i in range(16) for k in range(3))
own = bytes((i * 41 + k * 9 + 17) % 256 for i in range(16) for k in range(3))
fs = []
for s in range(5):
    f = frame(s, 16); f.putpalette(own if s == 2 else pal); fs.append(f)
fs[0].save(p('pillow.gif'), save_all=True, append_images=fs[1:], duration=[100, 200, 300, 400, 500], loop=0,
           disposal=[1, 3, 1, 2, 0], optimize=False)
frames('pillow.gif')
# Frames that change only part of the picture: Pillow stores the changed rectangles.
base = Image.new('P', (A, A)); base.putdata([(x + y) % 8 for y in range(A) for x in range(A)]); base.putpalette(pal)
parts = [base]
for s in range(1, 4):
    f = base.copy()
    for y in range(s, s + 4):
        for x in range(2 * s, 2 * s + 3):
            f.putpixel((x, y), 8 + s)
    parts.append(f)
parts[0].save(p('delta.gif'), save_all=True, append_images=parts[1:], duration=30, loop=0)
frames('delta.gif')
still = Image.new('P', (9, 5)); still.putdata([(x * 3 + y * 5) % 20 for y in range(5) for x in range(9)])
still.putpalette(bytes((i * 37 + k * 11) % 256 for i in range(20) for k in range(3)))
still.save(p('a.gif'))
other = still.transpose(Image.FLIP_LEFT_RIGHT); other.save(p('b.gif'))
subprocess.run(['/usr/bin/convert', '-delay', '7', '-dispose', 'Previous', p('a.gif'), p('b.gif'), p('a.gif'),
                p('magick.gif')], check=True)
frames('magick.gif')
)";

HostFixtures File(kProgram);

struct Renderer {
    explicit Renderer(const Bytes& file)
    {
        CISIO* source = img_OpenMemorySource(file.data(), static_cast<DWORD>(file.size()));
        handle = img_InitRenderAnimatedGIF(source, &width, &height, 0);
        error = img_LastError();
        // The renderer keeps all it needs: the source goes at once.
        img_CloseSource(source);
    }
    ~Renderer()
    {
        if (handle) {
            EXPECT_TRUE(img_ReleaseAnimatedGIFRenderer(handle));
        }
    }
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // One next-frame call: its result, and the canvas, delay and error it left.
    BOOL Next(DWORD flags = 0)
    {
        canvas.assign(static_cast<size_t>(width) * height * 4, 0xCD);
        result = img_AnimatedGIFGetNextFrame(handle, canvas.data(), &delay, flags);
        error = img_LastError();
        return result;
    }
    const BYTE* Pixel(int x, int y) const { return canvas.data() + (static_cast<size_t>(y) * width + x) * 4; }
    Bytes RGBA(int x, int y) const { return Bytes(Pixel(x, y), Pixel(x, y) + 4); }

    ISAnimatedGIFRenderer* handle = nullptr;
    int width = 0;
    int height = 0;
    int error = -1;
    int delay = -1;
    BOOL result = FALSE;
    Bytes canvas;
};

std::vector<GifColour> Palette(int n, int seed)
{
    std::vector<GifColour> colours;
    for (int i = 0; i < n; ++i)
        colours.push_back({static_cast<BYTE>(i * 30 + seed), static_cast<BYTE>(200 - i * 9), static_cast<BYTE>(seed)});
    return colours;
}

Bytes Fill(UINT count, BYTE index)
{
    return Bytes(count, index);
}

TEST(GifAnimation, FramesAsPillowRendersThem)
{
    for (const char* name : {"pillow.gif", "delta.gif", "magick.gif"}) {
        SCOPED_TRACE(name);
        Renderer renderer(File(name));
        ASSERT_NE(nullptr, renderer.handle);
        EXPECT_EQ(0, renderer.error);
        const Bytes& expected = File(std::string(name) + ".rgba");
        const size_t frameBytes = static_cast<size_t>(renderer.width) * renderer.height * 4;
        ASSERT_GT(frameBytes, 0u);
        ASSERT_EQ(0u, expected.size() % frameBytes);
        for (size_t frame = 0; frame < expected.size() / frameBytes; ++frame) {
            SCOPED_TRACE(frame);
            EXPECT_TRUE(renderer.Next());
            EXPECT_EQ(0, renderer.error);
            EXPECT_EQ(Bytes(expected.begin() + frame * frameBytes, expected.begin() + (frame + 1) * frameBytes),
                      renderer.canvas);
        }
    }
    Renderer pillow(File("pillow.gif"));
    for (int delay : {10, 20, 30, 40, 50, 10}) {
        pillow.Next();
        EXPECT_EQ(delay, pillow.delay);
    }
}

TEST(GifAnimation, Looping)
{
    auto animation = [](int loops) {
        GifBuilder gif(2, 1, Palette(4, 0));
        if (loops >= 0)
            gif.Loop(static_cast<UINT>(loops));
        return gif.Image(0, 0, 2, 1, {1, 1}).Image(0, 0, 2, 1, {2, 2}).Trailer().bytes;
    };
    struct Case {
        const char* what;
        int loops;
        DWORD flags;
        std::vector<int> results; // 1 shown, 0 ended (79)
        std::vector<int> firstPixel;
    };
    const Case cases[] = {
        {"loop count 2 shows the animation twice, then one pass a call", 2, 0, {1, 1, 1, 0, 1, 0, 1, 0},
         {1, 2, 1, 2, 1, 2, 1, 2}},
        {"loop count 1", 1, 0, {1, 0, 1, 0}, {1, 2, 1, 2}},
        {"loop count 0 repeats for ever", 0, 0, {1, 1, 1, 1, 1, 1, 1}, {1, 2, 1, 2, 1, 2, 1}},
        {"no looping block repeats for ever", -1, 0, {1, 1, 1, 1}, {1, 2, 1, 2}},
        {"flag 1 plays once, then redraws the last frame", 0, 1, {1, 0, 0, 0}, {1, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Renderer renderer(animation(c.loops));
        ASSERT_NE(nullptr, renderer.handle);
        for (size_t i = 0; i < c.results.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(c.results[i], renderer.Next(c.flags));
            EXPECT_EQ(c.results[i] ? 0 : 79, renderer.error);
            EXPECT_EQ(c.firstPixel[i] * 30, renderer.Pixel(0, 0)[0]);
        }
    }
}

TEST(GifAnimation, DisposalAndPalettes)
{
    const std::vector<GifColour> global = Palette(4, 5), local = Palette(4, 100);
    // A 4 x 3 screen of background 2: frame 0 paints it all with index 1; frame 1
    // (disposal 2) paints a 2 x 2 rectangle at (1, 1) with 3, its transparent index the
    // background's or another (as ImageMagick writes animations), through the global
    // table or its own; frame 2 paints (3, 0) with 3 through the global table again.
    // Disposal 2 clears the rectangle to the background colour at alpha 0 in each case:
    // an opaque fill would show under the transparent pixels of the frames after it.
    const struct {
        const char* what;
        int key;
        bool own;
        Bytes drawn;
    } cases[] = {
        {"transparent index = background", 2, false, {95, 173, 5, 255}},
        {"transparent index elsewhere", 0, false, {95, 173, 5, 255}},
        {"its own table", 2, true, {190, 173, 100, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes file = GifBuilder(4, 3, global, 2)
                               .Image(0, 0, 4, 3, Fill(12, 1))
                               .Control(2, 0, c.key)
                               .Image(1, 1, 2, 2, Fill(4, 3), c.own ? local : std::vector<GifColour>{})
                               .Image(3, 0, 1, 1, {3})
                               .Trailer()
                               .bytes;
        Renderer renderer(file);
        ASSERT_NE(nullptr, renderer.handle);
        EXPECT_EQ(4, renderer.width);
        EXPECT_EQ(3, renderer.height);
        renderer.Next();
        EXPECT_EQ(Bytes({35, 191, 5, 255}), renderer.RGBA(1, 1));
        renderer.Next();
        EXPECT_EQ(c.drawn, renderer.RGBA(1, 1));
        renderer.Next();
        EXPECT_EQ(Bytes({65, 182, 5, 0}), renderer.RGBA(1, 1));
        EXPECT_EQ(Bytes({65, 182, 5, 0}), renderer.RGBA(2, 2));
        EXPECT_EQ(Bytes({35, 191, 5, 255}), renderer.RGBA(3, 1));
        EXPECT_EQ(Bytes({95, 173, 5, 255}), renderer.RGBA(3, 0));
    }

    // Disposal 3 puts the canvas back as it was before the frame; a transparent
    // index leaves the canvas under it.
    const Bytes previous = GifBuilder(4, 3, global, 0)
                               .Image(0, 0, 4, 3, Fill(12, 1))
                               .Control(3, 0, 0)
                               .Image(0, 0, 4, 1, {2, 0, 2, 0})
                               .Image(3, 2, 1, 1, {3})
                               .Trailer()
                               .bytes;
    Renderer restore(previous);
    restore.Next();
    restore.Next();
    EXPECT_EQ(Bytes({65, 182, 5, 255}), restore.RGBA(0, 0));
    EXPECT_EQ(Bytes({35, 191, 5, 255}), restore.RGBA(1, 0));
    restore.Next();
    EXPECT_EQ(Bytes({35, 191, 5, 255}), restore.RGBA(0, 0));
    EXPECT_EQ(Bytes({95, 173, 5, 255}), restore.RGBA(3, 2));
}

TEST(GifAnimation, FramesBeyondTheScreenAreCut)
{
    // A frame hanging over the right and bottom edges, and one wholly outside.
    const Bytes file = GifBuilder(3, 2, Palette(4, 0))
                           .Control(2, 0)
                           .Image(2, 1, 5, 4, Fill(20, 3))
                           .Image(60000, 60000, 2, 2, Fill(4, 1))
                           .Trailer()
                           .bytes;
    Renderer renderer(file);
    ASSERT_NE(nullptr, renderer.handle);
    EXPECT_TRUE(renderer.Next());
    EXPECT_EQ(Bytes({90, 173, 0, 255}), renderer.RGBA(2, 1));
    EXPECT_EQ(Bytes({0, 0, 0, 0}), renderer.RGBA(1, 1));
    EXPECT_TRUE(renderer.Next());
    EXPECT_EQ(Bytes({0, 200, 0, 0}), renderer.RGBA(2, 1)); // disposed to background 0, transparent
}

TEST(GifAnimation, Errors)
{
    const Bytes good = GifBuilder(2, 2, Palette(2, 0)).Image(0, 0, 2, 2, Fill(4, 1)).Trailer().bytes;
    auto with = [&](size_t at, BYTE value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    const struct {
        const char* what;
        Bytes file;
        int error;
    } cases[] = {
        {"version 89b", with(5, 'b'), 8},
        {"not a GIF", with(1, 'X'), 12},
        {"zero screen width", with(6, 0), 12},
        {"no trailer", Bytes(good.begin(), good.end() - 1), 3},
        {"no image", GifBuilder(2, 2, Palette(2, 0)).Trailer().bytes, 12},
        {"index outside the table", GifBuilder(2, 2, Palette(2, 0)).Image(0, 0, 2, 2, Fill(4, 7)).Trailer().bytes,
         12},
        {"zero frame height", GifBuilder(2, 2, {}).Image(0, 0, 2, 0, {}).Trailer().bytes, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Renderer renderer(c.file);
        EXPECT_EQ(nullptr, renderer.handle);
        EXPECT_EQ(c.error, renderer.error);
    }

    int w, h, delay;
    EXPECT_EQ(nullptr, img_InitRenderAnimatedGIF(nullptr, &w, &h, 0));
    EXPECT_EQ(5, img_LastError());
    CISIO* closed = img_OpenMemorySource(good.data(), static_cast<DWORD>(good.size()));
    closed->Close();
    EXPECT_EQ(nullptr, img_InitRenderAnimatedGIF(closed, &w, &h, 0));
    EXPECT_EQ(38, img_LastError());
    img_CloseSource(closed);

    Renderer renderer(good);
    BYTE canvas[16];
    EXPECT_FALSE(img_AnimatedGIFGetNextFrame(renderer.handle, nullptr, &delay, 0));
    EXPECT_EQ(5, img_LastError());
    EXPECT_FALSE(img_AnimatedGIFGetNextFrame(renderer.handle, canvas, nullptr, 0));
    EXPECT_EQ(5, img_LastError());
    EXPECT_FALSE(img_AnimatedGIFGetNextFrame(nullptr, canvas, &delay, 0));
    EXPECT_EQ(5, img_LastError());
    EXPECT_FALSE(img_ReleaseAnimatedGIFRenderer(nullptr));
    EXPECT_EQ(5, img_LastError());
}

} // namespace
