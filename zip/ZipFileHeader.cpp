// Entry times, attributes through the host-system table, names and comments.
#include "zip/ZipFileHeader.h"

#include "core/TextConversion.h"
#include "zip/ZipCentralDir.h"
#include "zip/ZipException.h"
#include "zip/ZipPlatform.h"

namespace {

enum class Converter { none, unchanged, unix, readOnlyFolder };

Converter HostConverter(BYTE host)
{
    switch (host) {
    case 0:
    case 6:
    case 11:
    case 15: return Converter::unchanged;
    case 3: return Converter::unix;
    case 7:
    case 20: return Converter::readOnlyFolder;
    default: return Converter::none;
    }
}

bool EndsWithSeparator(const CString& name)
{
    int n = name.GetLength();
    return n > 0 && (name[n - 1] == L'\\' || name[n - 1] == L'/');
}

} // namespace

DWORD ZipUnixModeToAttributes(DWORD mode)
{
    DWORD a = 0;
    if (mode & 0x4000)
        a |= FILE_ATTRIBUTE_DIRECTORY;
    else if ((mode & 0x40) == 0)
        a |= FILE_ATTRIBUTE_ARCHIVE;
    if ((mode & 0x80) == 0)
        a |= FILE_ATTRIBUTE_READONLY;
    if ((mode & 0x20) == 0 && (mode & 0x04) == 0)
        a |= FILE_ATTRIBUTE_HIDDEN;
    return a;
}

DWORD ZipAttributesToUnixMode(DWORD attributes)
{
    DWORD mode = (attributes & FILE_ATTRIBUTE_HIDDEN) ? 0x100 : 0x124;
    if ((attributes & FILE_ATTRIBUTE_READONLY) == 0)
        mode += 0x90;
    mode += (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0x4049 : 0x8000;
    return mode;
}

CZipFileHeader& CZipFileHeader::operator=(const CZipFileHeader& other)
{
    if (this == &other)
        return *this;
    m_versionMadeBy = other.m_versionMadeBy;
    m_versionNeeded = other.m_versionNeeded;
    m_flags = other.m_flags;
    m_method = other.m_method;
    m_dosTime = other.m_dosTime;
    m_dosDate = other.m_dosDate;
    m_crc32 = other.m_crc32;
    m_compressedSize = other.m_compressedSize;
    m_uncompressedSize = other.m_uncompressedSize;
    m_diskStart = other.m_diskStart;
    m_internalAttributes = other.m_internalAttributes;
    m_localCompressedSize = other.m_localCompressedSize;
    m_localUncompressedSize = other.m_localUncompressedSize;
    m_localHeaderOffset = other.m_localHeaderOffset;
    m_localExtra = other.m_localExtra;
    m_centralExtra = other.m_centralExtra;
    m_ntfsModified = other.m_ntfsModified;
    m_ntfsAccessed = other.m_ntfsAccessed;
    m_ntfsCreated = other.m_ntfsCreated;
    m_externalAttributes = other.m_externalAttributes;
    m_localNameLength = other.m_localNameLength;
    m_encryptionMethod = other.m_encryptionMethod;
    m_localHeaderSize = other.m_localHeaderSize;
    m_pCentralDir = other.m_pCentralDir;
    m_state = other.m_state;
    m_rawName = other.m_rawName;
    m_rawComment = other.m_rawComment;
    m_hostSystem = other.m_hostSystem;
    m_nameText = other.m_nameText;
    m_hasNameText = other.m_hasNameText;
    m_commentText = other.m_commentText;
    m_hasCommentText = other.m_hasCommentText;
    return *this;
}

UINT CZipFileHeader::NameCodePage() const
{
    switch (m_hostSystem) {
    case 0:
    case 11: return CP_OEMCP;
    case 3:
    case 7:
    case 20: return CP_UTF8;
    default: return CP_ACP;
    }
}

UINT CZipFileHeader::CommentCodePage() const
{
    switch (m_hostSystem) {
    case 3:
    case 7:
    case 20: return CP_UTF8;
    default: return CP_ACP;
    }
}

void CZipFileHeader::PrepareForNew(int level, bool segmented)
{
    m_internalAttributes = 0;
    m_crc32 = 0;
    m_compressedSize = m_uncompressedSize = 0;
    m_versionMadeBy = 20;
    m_flags = 0;
    if (m_method == 8) {
        if (level == 1)
            m_flags |= 6;
        else if (level == 2)
            m_flags |= 4;
        else if (level == 8 || level == 9)
            m_flags |= 2;
    }
    if (segmented || IsEncrypted())
        m_flags |= flagDataDescriptor;
    if (IsEncrypted())
        m_flags |= flagEncrypted;
    m_localCompressedSize += EncryptionHeaderSize();
    m_versionNeeded = IsFolderEntry() ? 10 : 20;
}

time_t CZipFileHeader::GetModificationTime() const
{
    if (m_ntfsModified != 0)
        return m_ntfsModified;
    tm t{};
    t.tm_sec = (m_dosTime & 0x1F) * 2;
    t.tm_min = (m_dosTime >> 5) & 0x3F;
    t.tm_hour = m_dosTime >> 11;
    t.tm_mday = m_dosDate & 0x1F;
    t.tm_mon = ((m_dosDate >> 5) & 0x0F) - 1;
    t.tm_year = (m_dosDate >> 9) + 80;
    t.tm_isdst = -1;
    return mktime(&t);
}

void CZipFileHeader::SetModificationTime(time_t seconds, bool keepNtfs)
{
    if (keepNtfs)
        m_ntfsModified = seconds;
    else
        m_ntfsModified = m_ntfsAccessed = m_ntfsCreated = 0;
    tm t{};
    if (localtime_s(&t, &seconds) != 0) {
        m_dosTime = 0;
        m_dosDate = 0x21;  // 1980-01-01
        return;
    }
    int year = t.tm_year + 1900;
    int y = year > 1980 ? (year - 1980) % 128 : 0;
    m_dosTime = static_cast<WORD>(t.tm_sec / 2 + t.tm_min * 32 + t.tm_hour * 2048);
    m_dosDate = static_cast<WORD>(t.tm_mday + (t.tm_mon + 1) * 32 + y * 512);
}

bool CZipFileHeader::AttributesKnownHost() const
{
    return HostConverter(m_hostSystem) != Converter::none;
}

DWORD CZipFileHeader::GetSystemAttributes() const
{
    CString name = GetEntryName();
    if (!AttributesKnownHost())
        return EndsWithSeparator(name) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    DWORD result;
    switch (HostConverter(m_hostSystem)) {
    case Converter::unix: result = ZipUnixModeToAttributes(m_externalAttributes >> 16); break;
    case Converter::readOnlyFolder: result = m_externalAttributes & 0x11; break;
    default: result = m_externalAttributes & 0xFFFF; break;
    }
    if ((m_compressedSize == 0 || m_externalAttributes == 0) && !(result & FILE_ATTRIBUTE_DIRECTORY) &&
        EndsWithSeparator(name))
        result |= FILE_ATTRIBUTE_DIRECTORY;
    return result;
}

bool CZipFileHeader::SetSystemAttributes(DWORD attributes)
{
    DWORD value;
    switch (HostConverter(m_hostSystem)) {
    case Converter::none:
        RaiseZipError(CZipException::hostNotSupported, m_pCentralDir ? m_pCentralDir->ArchivePath() : CString());
    case Converter::unix:
        value = ZipAttributesToUnixMode(attributes) << 16 | (attributes & FILE_ATTRIBUTE_DIRECTORY);
        break;
    case Converter::readOnlyFolder:
        value = (attributes & 0x11) | ZipAttributesToUnixMode(attributes) << 16;
        break;
    default:
        value = (attributes & 0xFFFF) | ZipAttributesToUnixMode(attributes) << 16;
        break;
    }
    if (value == m_externalAttributes)
        return true;
    if (m_pCentralDir && !m_pCentralDir->CanModify())
        return false;
    m_externalAttributes = value;
    return true;
}

void CZipFileHeader::ChangeHost(BYTE host)
{
    if (host == m_hostSystem)
        return;
    DWORD attributes = GetSystemAttributes();
    m_hostSystem = host;
    SetSystemAttributes(attributes);
}

CString CZipFileHeader::GetEntryName() const
{
    if (m_hasNameText)
        return m_nameText;
    CString text;
    if (m_rawName.GetSize())
        ZipBytesToWide(m_rawName.GetBuffer(), static_cast<int>(m_rawName.GetSize()), text, NameCodePage());
    text.Replace(L'/', L'\\');
    return text;
}

CString CZipFileHeader::GetEntryName(bool dropRaw)
{
    if (!m_hasNameText) {
        m_nameText = static_cast<const CZipFileHeader*>(this)->GetEntryName();
        m_hasNameText = true;
    }
    if (dropRaw)
        m_rawName.FreeData();
    return m_nameText;
}

bool CZipFileHeader::SetEntryName(LPCWSTR name)
{
    CString text(name);
    bool folder = IsFolderEntry();
    if (!(folder && text.GetLength() == 1 && (text[0] == L'\\' || text[0] == L'/')))
        text.TrimLeft(L"\\/");
    if (!m_pCentralDir) {
        m_nameText = text;
        m_hasNameText = true;
        m_rawName.FreeData();
        return true;
    }
    text.TrimRight(L"\\/");
    if (folder)
        text += L'\\';
    CString old = GetEntryName(false);
    if (text.CompareNoCase(old) != 0) {
        if (!m_pCentralDir->CanRename())
            return false;
        m_state |= stateRenamed;
    }
    m_nameText = text;
    m_hasNameText = true;
    m_rawName.FreeData();
    return true;
}

CString CZipFileHeader::GetComment() const
{
    if (m_hasCommentText)
        return m_commentText;
    CString text;
    if (m_rawComment.GetSize())
        ZipBytesToWide(m_rawComment.GetBuffer(), static_cast<int>(m_rawComment.GetSize()), text, CommentCodePage());
    return text;
}

void CZipFileHeader::SetComment(LPCWSTR comment)
{
    m_commentText = comment;
    m_hasCommentText = true;
    m_rawComment.FreeData();
}

void CZipFileHeader::PrepareRawText()
{
    if (m_rawName.GetSize() == 0 && m_hasNameText) {
        CString text = m_nameText;
        text.Replace(L'\\', L'/');
        ZipWideToBytes(text, m_rawName, NameCodePage());
    }
    if (m_rawComment.GetSize() == 0 && m_hasCommentText)
        ZipWideToBytes(m_commentText, m_rawComment, CommentCodePage());
}

DWORD CZipFileHeader::RawNameLength()
{
    PrepareRawText();
    return m_rawName.GetSize();
}

DWORD CZipFileHeader::RawCommentLength()
{
    PrepareRawText();
    return m_rawComment.GetSize();
}

int CZipFileHeader::DeflateLevelFromFlags() const
{
    if (m_method == 0)
        return 0;
    switch (m_flags & flagLevelBits) {
    case 6: return 1;
    case 4: return 2;
    case 2: return 9;
    default: return -1;
    }
}

bool CZipFileHeader::CompressedNotLarger() const
{
    return static_cast<LONGLONG>(m_uncompressedSize) >=
           static_cast<LONGLONG>(m_compressedSize) - static_cast<LONGLONG>(EncryptionHeaderSize());
}
