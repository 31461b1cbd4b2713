#include "tests/viewers/ImageTestSupport.h"

#include "core/FileKeys.h"
#include "imaging/ImgApi.h"
#include "tests/support/HostTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

class LibraryEnvironment : public testing::Environment {
public:
    void SetUp() override { img_Initialize(); }
    void TearDown() override { img_ShutdownLibrary(); }
};

testing::Environment* const g_library = testing::AddGlobalTestEnvironment(new LibraryEnvironment);

// Writes the samples into the folder given as the first argument.
const char kMakeSamples[] = R"PY(
import sys, os, random, subprocess
from PIL import Image
out = sys.argv[1]
random.seed(7)
def path(name): return os.path.join(out, name)
def magick(*args): subprocess.run(['/usr/bin/convert', *args], check=True)

def noise(mode, size):
    w, h = size
    bands = {'RGB': 3, 'RGBA': 4, 'L': 1}[mode]
    return Image.frombytes(mode, size, bytes(random.randrange(256) for _ in range(w * h * bands)))

def smooth(size):
    down = Image.linear_gradient('L').resize(size)
    across = Image.linear_gradient('L').rotate(90).resize(size)
    return Image.merge('RGB', (across, down, Image.new('L', size, 97)))

def save(img, name, **kw):
    img.save(os.path.join(out, name), **kw)
    back = Image.open(os.path.join(out, name))
    back.load()
    with open(os.path.join(out, name + '.rgb'), 'wb') as f:
        f.write(back.convert('RGB').tobytes())

save(noise('RGB', (13, 9)), 'rgb.png')
save(noise('RGBA', (11, 7)), 'rgba.png')
pal = noise('RGB', (10, 6)).quantize(colors=5)
save(pal, 'pal.png')
save(noise('L', (17, 5)).point(lambda v: 255 if v > 127 else 0).convert('1'), 'bw.png')
save(noise('RGB', (13, 9)), 'rgb.bmp')
save(pal, 'pal.bmp')
save(noise('L', (21, 4)).point(lambda v: 255 if v > 127 else 0).convert('1'), 'bw.bmp')
save(smooth((40, 24)), 'photo.jpg', quality=90)
save(smooth((40, 24)).convert('L'), 'gray.jpg', quality=90)
for w, h in ((1600, 1200), (1000, 750), (300, 200)):
    save(smooth((w, h)), 'box%dx%d.jpg' % (w, h), quality=50)
save(Image.new('RGB', (8, 4), (10, 200, 30)), 'solid.png')
# Two frames, red then blue, each with a delay of 0, repeating for ever.
frames = [Image.new('RGB', (6, 4), colour) for colour in ((255, 0, 0), (0, 0, 255))]
frames[0].save(os.path.join(out, 'anim.gif'), save_all=True, append_images=frames[1:], duration=0, loop=0)
# Pictures with transparent pixels, 16 by 8: columns 0-7 opaque black, 8-11 red at half
# alpha (opaque in the GIF), 12-15 fully transparent (black, or in the GIF the palette's
# green, which is also its background colour).
def outline(red_alpha):
    img = Image.new('RGBA', (16, 8), (0, 0, 0, 0))
    img.paste((0, 0, 0, 255), (0, 0, 8, 8))
    img.paste((255, 0, 0, red_alpha), (8, 0, 12, 8))
    return img
save(outline(128), 'outline.png')
save(outline(128), 'outline.tga')
pal = Image.new('P', (16, 8), 2)
pal.putpalette([0, 0, 0, 255, 0, 0, 0, 255, 0] + [0] * 759)
pal.paste(0, (0, 0, 8, 8))
pal.paste(1, (8, 0, 12, 8))
pal.info['transparency'] = bytes([255, 128, 0])
save(pal, 'outline-pal.png', transparency=bytes([255, 128, 0]))
save(pal, 'outline.gif', transparency=2, background=2)
# The same at 16 bits a sample, and in gray with alpha (the middle band white at half
# alpha); neither with a background chunk, which most writers leave out.
magick(path('outline.png'), '-define', 'png:exclude-chunk=bKGD', 'PNG64:' + path('outline16.png'))
gray = Image.new('LA', (16, 8), (0, 0))
gray.paste((0, 255), (0, 0, 8, 8))
gray.paste((255, 128), (8, 0, 12, 8))
save(gray, 'outline-gray.png')
# The outline as TIFF files as ImageMagick writes them, LZW-compressed, with alpha stored
# unassociated (the colours as they are) or associated (premultiplied: the middle band
# stored as red 128 at alpha 128), at 8 and 16 bits a sample; and the gray one.
for kind in ('unassociated', 'associated'):
    for depth in ('8', '16'):
        magick(path('outline.png'), '-define', 'tiff:alpha=' + kind, '-depth', depth, '-compress', 'lzw',
               path('outline-%s%s.tif' % (kind, depth)))
for depth in ('8', '16'):
    magick(path('outline-gray.png'), '-depth', depth, '-compress', 'lzw', path('outline-gray%s.tif' % depth))
# The outline's bands as an RGB TIFF whose fourth sample is padding of 0 (marked
# unspecified, as Pillow writes RGBX): black, red, and blue where the others are
# transparent. It has no alpha: all of it is drawn.
padded = Image.new('RGBX', (16, 8), (0, 0, 255, 0))
padded.paste((0, 0, 0, 0), (0, 0, 8, 8))
padded.paste((255, 0, 0, 0), (8, 0, 12, 8))
save(padded, 'outline-padding.tif')
# Transparency through a transparent colour instead of alpha: RGB (the middle band red),
# gray (the middle band white), and a 1-bit palette of black and a transparent entry.
key = Image.new('RGB', (16, 8), (0, 255, 0))
key.paste((0, 0, 0), (0, 0, 8, 8))
key.paste((255, 0, 0), (8, 0, 12, 8))
save(key, 'outline-key.png', transparency=(0, 255, 0))
gray = Image.new('L', (16, 8), 77)
gray.paste(0, (0, 0, 8, 8))
gray.paste(255, (8, 0, 12, 8))
save(gray, 'outline-graykey.png', transparency=77)
two = Image.new('P', (16, 8), 1)
two.putpalette([0, 0, 0, 0, 255, 0])
two.paste(0, (0, 0, 8, 8))
save(two, 'outline-pal1.png', transparency=1, bits=1)
# An animation as ImageMagick writes one: two frames of the outline (red opaque), each
# disposed to the background, whose index 0 is black while each frame's transparent
# index is another entry.
opaque = outline(255)
opaque.save(path('outline-frame.png'))
magick('-dispose', 'Background', '-delay', '1', '-loop', '0', path('outline-frame.png'), path('outline-frame.png'),
       path('outline-anim.gif'))
# One picture as TGA files without the optional footer, as ImageMagick and netpbm write
# them: raw and run-length, 24 and 32 bits (opaque), colour-mapped. Beside each NAME.tga
# the bitmap NAME.bmp of the picture it holds, as Pillow reads it (ImageMagick 6 stores
# the top row first under a header that says the bottom row comes first, so its files
# hold the picture upside down for every other reader).
picture = noise('RGB', (13, 7))
picture.save(path('tga-picture.ppm'))
for name, options in (('magick-raw24', ['-compress', 'none']), ('magick-rle24', ['-compress', 'RLE']),
                      ('magick-raw32', ['-alpha', 'on', '-compress', 'none']),
                      ('magick-rle32', ['-alpha', 'on', '-compress', 'RLE'])):
    magick(path('tga-picture.ppm'), *options, path(name + '.tga'))
for name, options in (('netpbm-raw24', ['-rgb', '-norle']), ('netpbm-rle24', ['-rgb']), ('netpbm-map8', ['-cmap'])):
    with open(path(name + '.tga'), 'wb') as f:
        subprocess.run(['/usr/bin/ppmtotga', *options, path('tga-picture.ppm')], stdout=f, stderr=subprocess.DEVNULL,
                       check=True)
for name in ('magick-raw24', 'magick-rle24', 'magick-raw32', 'magick-rle32', 'netpbm-raw24', 'netpbm-rle24',
             'netpbm-map8'):
    save(Image.open(path(name + '.tga')).convert('RGB'), name + '.bmp')
# A PNG under a bitmap's name, and bytes no reader knows.
save(noise('RGB', (5, 4)), 'disguised.bmp', format='PNG')
with open(os.path.join(out, 'unknown.bin'), 'wb') as f:
    f.write(b'no picture here' * 10)
# A TIFF without alpha (made last: the noise before it stays as it was).
save(noise('RGB', (13, 9)), 'rgb.tif', compression='tiff_lzw')
)PY";

std::wstring MakeSamples()
{
    const std::wstring folder = TestFolder();
    const HostToolResult result = RunHostPython(kMakeSamples, {HostPath(folder)});
    EXPECT_EQ(0, result.exitCode) << result.err;
    return folder;
}

} // namespace

const std::wstring& SampleFolder()
{
    static const std::wstring folder = MakeSamples();
    return folder;
}

std::wstring Sample(const wchar_t* name) { return SampleFolder() + L"\\" + name; }

Bytes PillowRgb(const wchar_t* name) { return ReadFileBytes(Sample(name) + L".rgb"); }

Bytes RgbOf(const CISImageEx& image)
{
    CISImageEx copy;
    EXPECT_EQ(0, image.ConvertTo24BitInto(copy));
    if (!copy.IsValid())
        return {};
    return Bytes(copy.GetPixels(), copy.GetPixels() + copy.GetBufferSize());
}

int MaxDifference(const Bytes& a, const Bytes& b)
{
    if (a.size() != b.size())
        return 256;
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i)
        most = std::max(most, std::abs(a[i] - b[i]));
    return most;
}

std::set<std::wstring> FilesUnder(const std::wstring& folder)
{
    std::set<std::wstring> names;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        names.insert(it->path().wstring());
    return names;
}

void UseKey(const wchar_t* password)
{
    SetNameKeyFromPassword(password);
    if (*password)
        SetFileKeyFromHash(g_nameKey);
    else
        ClearFileKey();
}

namespace {

std::wstring Environment(const wchar_t* name)
{
    wchar_t value[MAX_PATH] = {};
    GetEnvironmentVariableW(name, value, MAX_PATH);
    return value;
}

} // namespace

PrivateTempFolder::PrivateTempFolder(const std::wstring& parent)
    : m_path(parent + L"\\temp"), m_oldTmp(Environment(L"TMP")), m_oldTemp(Environment(L"TEMP"))
{
    CreateDirectoryW(m_path.c_str(), nullptr);
    SetEnvironmentVariableW(L"TMP", m_path.c_str());
    SetEnvironmentVariableW(L"TEMP", m_path.c_str());
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    EXPECT_EQ(m_path + L"\\", std::wstring(temp));
}

PrivateTempFolder::~PrivateTempFolder()
{
    SetEnvironmentVariableW(L"TMP", m_oldTmp.empty() ? nullptr : m_oldTmp.c_str());
    SetEnvironmentVariableW(L"TEMP", m_oldTemp.empty() ? nullptr : m_oldTemp.c_str());
}
