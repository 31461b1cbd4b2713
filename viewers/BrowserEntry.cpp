#include "viewers/BrowserEntry.h"

namespace {

bool EndsInOneOf(const CString& name, std::initializer_list<const wchar_t*> endings)
{
    CString last = name.Right(4);
    last.MakeLower();
    for (const wchar_t* ending : endings)
        if (last == ending)
            return true;
    return false;
}

} // namespace

bool CBrowserEntry::IsParent() const
{
    return m_bFolder && m_path.GetLength() >= 2 && m_path.Right(2) == L"..";
}

bool IsPictureFileName(const CString& name)
{
    return EndsInOneOf(name, {L"jpeg", L".jpg", L".png", L".bmp", L".tif", L"tiff", L".gif", L".psd", L".pcx", L".tga"});
}

bool IsListedFileName(const CString& name)
{
    return IsPictureFileName(name) || EndsInOneOf(name, {L".mpg"});
}

CString NameOfPath(const CString& path)
{
    const int slash = path.ReverseFind(L'\\');
    return slash < 0 ? path : path.Mid(slash + 1);
}
