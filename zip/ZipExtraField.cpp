#include "zip/ZipExtraField.h"

#include "zip/ZipStorage.h"

#include <algorithm>
#include <cstring>

CZipExtraField& CZipExtraField::operator=(const CZipExtraField& other)
{
    if (this == &other)
        return *this;
    m_records.clear();
    for (const auto& r : other.m_records)
        m_records.push_back(std::make_unique<CZipExtraData>(*r));
    return *this;
}

bool CZipExtraField::ReadExtra(CZipStorage* storage, WORD length)
{
    m_records.clear();
    if (length == 0)
        return true;
    CZipAutoBuffer buffer(length);
    storage->ReadBytes(buffer.GetBuffer(), length, true);
    return ParseExtra(reinterpret_cast<const BYTE*>(buffer.GetBuffer()), length);
}

bool CZipExtraField::ParseExtra(const BYTE* data, DWORD length)
{
    m_records.clear();
    DWORD at = 0;
    while (at < length) {
        if (length - at < 4)
            return false;
        WORD id = static_cast<WORD>(data[at] | data[at + 1] << 8);
        DWORD size = static_cast<DWORD>(data[at + 2] | data[at + 3] << 8);
        at += 4;
        if (size > length - at)
            return false;
        auto record = std::make_unique<CZipExtraData>(id);
        if (size)
            memcpy(record->m_data.Prepare(size), data + at, size);
        at += size;
        m_records.push_back(std::move(record));
    }
    return true;
}

void CZipExtraField::WriteExtra(BYTE* out) const
{
    for (const auto& r : m_records) {
        DWORD size = r->m_data.GetSize();
        out[0] = static_cast<BYTE>(r->m_headerId);
        out[1] = static_cast<BYTE>(r->m_headerId >> 8);
        out[2] = static_cast<BYTE>(size);
        out[3] = static_cast<BYTE>(size >> 8);
        if (size)
            memcpy(out + 4, r->m_data.GetBuffer(), size);
        out += 4 + size;
    }
}

DWORD CZipExtraField::ExtraSize() const
{
    DWORD total = 0;
    for (const auto& r : m_records)
        total += r->TotalSize();
    return total;
}

CZipExtraData* CZipExtraField::AddNtfsField()
{
    m_records.push_back(std::make_unique<CZipExtraData>(idNtfs));
    return m_records.back().get();
}

CZipExtraData* CZipExtraField::FindNtfsField() const
{
    for (const auto& r : m_records)
        if (r->m_headerId == idNtfs)
            return r.get();
    return nullptr;
}

void CZipExtraField::RemoveIds(std::initializer_list<WORD> ids)
{
    m_records.erase(std::remove_if(m_records.begin(), m_records.end(),
                                   [&](const std::unique_ptr<CZipExtraData>& r) {
                                       return std::find(ids.begin(), ids.end(), r->m_headerId) != ids.end();
                                   }),
                    m_records.end());
}

void CZipExtraField::RemoveInternalFields()
{
    RemoveIds({idZip64, idNtfs, idLibraryPrivate, idUnicodeComment, idUnicodePath, idAes});
}

void CZipExtraField::RemoveLocalInternalFields()
{
    RemoveIds({idUnicodeComment, idUnicodePath, idAes});
}
