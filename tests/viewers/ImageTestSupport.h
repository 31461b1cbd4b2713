// Shared by the image object's tests: the image library started once, sample pictures
// written by Pillow on the host together with Pillow's own decoding of them.
#pragma once

#include "tests/support/TestFiles.h"

#include "viewers/ISImageEx.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

// A folder of sample pictures made once per test program by Pillow. For each picture
// NAME.EXT there is NAME.EXT.rgb: Pillow's decoding as packed R, G, B rows.
const std::wstring& SampleFolder();
std::wstring Sample(const wchar_t* name);
Bytes PillowRgb(const wchar_t* name);

// The image's pixels as packed R, G, B rows (converted on a copy).
Bytes RgbOf(const CISImageEx& image);

// Largest difference between two byte strings of the same size (256 when the sizes differ).
int MaxDifference(const Bytes& a, const Bytes& b);

// The program's keys from a password, as when the user enters it; none for "".
void UseKey(const wchar_t* password);

// Every file and folder under `folder` (empty when it cannot be listed).
std::set<std::wstring> FilesUnder(const std::wstring& folder);

// Points this process's temporary folder (TMP, TEMP) at a new folder "temp" in `parent`
// while it lives, so that a test sees exactly the temporary files its own code makes.
class PrivateTempFolder {
public:
    explicit PrivateTempFolder(const std::wstring& parent);
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;
    const std::wstring& Path() const { return m_path; }

private:
    std::wstring m_path, m_oldTmp, m_oldTemp;
};

// A picture of the given depth with every byte set by `fill(index)`.
template <class Fill>
void MakeImage(CISImageEx& image, UINT width, UINT height, UINT bpp, Fill fill)
{
    ASSERT_EQ(0, image.Allocate(width, height, bpp));
    for (UINT i = 0; i < image.GetBufferSize(); ++i)
        image.GetPixels()[i] = static_cast<BYTE>(fill(i));
}
