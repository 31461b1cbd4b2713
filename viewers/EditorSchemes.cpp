#include "viewers/EditorSchemes.h"

#include "framework/base/Module.h"
#include "res/Resource.h"

#include <shlwapi.h>

namespace {

struct SchemeRow {
    const wchar_t* extension;
    UINT id;
    BOOL tags;
};

constexpr SchemeRow kSchemes[] = {
    {L".cpp", IDR_SCHEME_CPP, FALSE},   {L".c", IDR_SCHEME_CPP, FALSE},     {L".hpp", IDR_SCHEME_CPP, FALSE},
    {L".h", IDR_SCHEME_CPP, FALSE},     {L".cs", IDR_SCHEME_CSHARP, FALSE}, {L".asp", IDR_SCHEME_HTML, TRUE},
    {L".htm", IDR_SCHEME_HTML, TRUE},   {L".html", IDR_SCHEME_HTML, TRUE},  {L".bas", IDR_SCHEME_BASIC, FALSE},
    {L".asm", IDR_SCHEME_ASM, FALSE},   {L".pas", IDR_SCHEME_PASCAL, FALSE}, {L".js", IDR_SCHEME_JAVASCRIPT, FALSE},
    {L".sql", IDR_SCHEME_SQL, FALSE},   {L".xml", IDR_SCHEME_XML, TRUE},
};

} // namespace

EditorScheme FindEditorScheme(const CString& fileName)
{
    CString extension = ::PathFindExtensionW(fileName);
    extension.MakeLower();
    for (const SchemeRow& row : kSchemes)
        if (extension == row.extension)
            return EditorScheme{row.id, row.tags};
    return EditorScheme{};
}

CString LoadEditorSchemeText(UINT nResourceId)
{
    HINSTANCE inst = AfxGetResourceHandle();
    HRSRC info = ::FindResourceW(inst, MAKEINTRESOURCEW(nResourceId), L"EDITOR_XML_SETTINGS");
    if (!info)
        return CString();
    DWORD size = ::SizeofResource(inst, info);
    HGLOBAL handle = ::LoadResource(inst, info);
    auto* bytes = static_cast<const char*>(handle ? ::LockResource(handle) : nullptr);
    if (!bytes || size == 0 || size > 0x7FFFFFFF)
        return CString();
    CString text;
    int chars = ::MultiByteToWideChar(CP_THREAD_ACP, 0, bytes, static_cast<int>(size), nullptr, 0);
    if (chars > 0) {
        ::MultiByteToWideChar(CP_THREAD_ACP, 0, bytes, static_cast<int>(size), text.GetBufferSetLength(chars), chars);
        text.ReleaseBuffer(chars);
    }
    // As many characters as the resource has bytes, at most.
    return text.Left(static_cast<int>(size));
}
