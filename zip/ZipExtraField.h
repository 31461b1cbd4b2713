// Extra fields of an entry: a list of records (header id, data). Each entry keeps a
// local and a central list. The NTFS record (id 0x000A) carries the three file times.
#pragma once

#include "core/ZipAutoBuffer.h"

#include <memory>
#include <vector>

class CZipStorage;

class CZipExtraData {
public:
    CZipExtraData() = default;
    explicit CZipExtraData(WORD headerId) : m_headerId(headerId) {}

    DWORD TotalSize() const { return 4 + m_data.GetSize(); }

    CZipAutoBuffer m_data;
    bool m_hasSize = true;
    WORD m_headerId = 0;
};

class CZipExtraField {
public:
    enum : WORD {
        idZip64 = 0x0001,
        idNtfs = 0x000A,
        idUnicodeComment = 0x6375,
        idUnicodePath = 0x7075,
        idAes = 0x9901,
        idLibraryPrivate = 0x5A4C,
    };
    // Bytes of a well-formed NTFS record's data.
    static const DWORD ntfsDataSize = 32;

    CZipExtraField() = default;
    CZipExtraField(const CZipExtraField& other) { *this = other; }
    CZipExtraField& operator=(const CZipExtraField& other);

    // Reads `length` bytes of records; false when a record is malformed.
    bool ReadExtra(CZipStorage* storage, WORD length);
    // Parses records from memory; false when a record is malformed.
    bool ParseExtra(const BYTE* data, DWORD length);
    // Appends the records to `out`.
    void WriteExtra(BYTE* out) const;
    DWORD ExtraSize() const;

    CZipExtraData* AddNtfsField();
    CZipExtraData* FindNtfsField() const;
    void RemoveInternalFields();
    void RemoveLocalInternalFields();
    void RemoveAt(size_t index) { m_records.erase(m_records.begin() + static_cast<ptrdiff_t>(index)); }
    void Clear() { m_records.clear(); }
    size_t GetCount() const { return m_records.size(); }
    CZipExtraData* GetAt(size_t index) const { return m_records[index].get(); }

private:
    void RemoveIds(std::initializer_list<WORD> ids);
    std::vector<std::unique_ptr<CZipExtraData>> m_records;
};
