// Entry encryption: CZipCryptograph is the interface the archive engine drives;
// CZipCrc32Cryptograph is the traditional PKWARE encryption (three 32-bit keys
// stepped by the CRC-32 table, a 12-byte encryption header in front of the data).
#pragma once

#include "core/ZipAutoBuffer.h"

class CZipFileHeader;
class CZipStorage;

class CZipCryptograph {
public:
    CZipCryptograph() = default;
    virtual ~CZipCryptograph() = default;
    CZipCryptograph(const CZipCryptograph&) = delete;
    CZipCryptograph& operator=(const CZipCryptograph&) = delete;

    // Reads the encryption header; false for a wrong password (unless `ignoreCheck`).
    virtual bool PrepareDecryption(const CZipAutoBuffer& password, CZipFileHeader& header, CZipStorage& storage,
                                   bool ignoreCheck) = 0;
    // Writes the encryption header.
    virtual void PrepareEncryption(const CZipAutoBuffer& password, CZipFileHeader& header, CZipStorage& storage) = 0;
    virtual void DecryptBytes(char* buffer, DWORD count) = 0;
    virtual void EncryptBytes(char* buffer, DWORD count) = 0;
    virtual void EndDecryption(CZipFileHeader& header, CZipStorage& storage) {}
    virtual void EndEncryption(CZipFileHeader& header, CZipStorage& storage) {}
    virtual bool SupportsMethod(int encryptionMethod) const { return false; }
};

class CZipCrc32Cryptograph : public CZipCryptograph {
public:
    ~CZipCrc32Cryptograph() override;

    bool PrepareDecryption(const CZipAutoBuffer& password, CZipFileHeader& header, CZipStorage& storage,
                           bool ignoreCheck) override;
    void PrepareEncryption(const CZipAutoBuffer& password, CZipFileHeader& header, CZipStorage& storage) override;
    void DecryptBytes(char* buffer, DWORD count) override;
    void EncryptBytes(char* buffer, DWORD count) override;
    bool SupportsMethod(int encryptionMethod) const override { return encryptionMethod == 0; }

    static const DWORD headerSize = 12;

private:
    void InitKeys(const CZipAutoBuffer& password);
    void UpdateKeys(BYTE c);
    BYTE KeyStreamByte() const;

    DWORD m_keys[3] = {};
};
