#include "zip/ZipCryptograph.h"

#include "zip/ZipFileHeader.h"
#include "zip/ZipPlatform.h"
#include "zip/ZipStorage.h"

#include <zlib.h>

#include <algorithm>

namespace {

const z_crc_t* CrcTable()
{
    static const z_crc_t* table = get_crc_table();
    return table;
}

DWORD CrcStep(DWORD crc, BYTE c)
{
    return CrcTable()[(crc ^ c) & 0xFF] ^ (crc >> 8);
}

} // namespace

CZipCrc32Cryptograph::~CZipCrc32Cryptograph()
{
    SecureZeroMemory(m_keys, sizeof m_keys);
}

void CZipCrc32Cryptograph::InitKeys(const CZipAutoBuffer& password)
{
    m_keys[0] = 0x12345678;
    m_keys[1] = 0x23456789;
    m_keys[2] = 0x34567890;
    for (DWORD i = 0; i < password.GetSize(); ++i)
        UpdateKeys(static_cast<BYTE>(password.GetBuffer()[i]));
}

void CZipCrc32Cryptograph::UpdateKeys(BYTE c)
{
    m_keys[0] = CrcStep(m_keys[0], c);
    m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813u + 1;
    m_keys[2] = CrcStep(m_keys[2], static_cast<BYTE>(m_keys[1] >> 24));
}

BYTE CZipCrc32Cryptograph::KeyStreamByte() const
{
    DWORD t = (m_keys[2] | 2) & 0xFFFF;
    return static_cast<BYTE>((t * (t ^ 1)) >> 8);
}

void CZipCrc32Cryptograph::EncryptBytes(char* buffer, DWORD count)
{
    for (DWORD i = 0; i < count; ++i) {
        BYTE k = KeyStreamByte();
        BYTE plain = static_cast<BYTE>(buffer[i]);
        UpdateKeys(plain);
        buffer[i] = static_cast<char>(plain ^ k);
    }
}

void CZipCrc32Cryptograph::DecryptBytes(char* buffer, DWORD count)
{
    for (DWORD i = 0; i < count; ++i) {
        BYTE plain = static_cast<BYTE>(buffer[i]) ^ KeyStreamByte();
        UpdateKeys(plain);
        buffer[i] = static_cast<char>(plain);
    }
}

void CZipCrc32Cryptograph::PrepareEncryption(const CZipAutoBuffer& password, CZipFileHeader& header,
                                             CZipStorage& storage)
{
    InitKeys(password);
    // Ten bytes from the system's generator, then the check bytes: the DOS time, whose
    // high byte readers compare for entries with a data descriptor.
    char block[headerSize];
    ZipRandomBytes(block, 10);
    block[10] = static_cast<char>(header.m_dosTime & 0xFF);
    block[11] = static_cast<char>(header.m_dosTime >> 8);
    EncryptBytes(block, headerSize);
    if (storage.IsSegmented()) {
        // Pieces that each fit the current volume.
        DWORD done = 0;
        while (done < headerSize) {
            ULONGLONG room = storage.MakeRoom(1);
            DWORD piece = static_cast<DWORD>(std::min<ULONGLONG>(room, headerSize - done));
            storage.BufferBytes(block + done, piece);
            done += piece;
        }
    } else {
        storage.BufferBytes(block, headerSize);
    }
    SecureZeroMemory(block, sizeof block);
    header.m_compressedSize += headerSize;
}

bool CZipCrc32Cryptograph::PrepareDecryption(const CZipAutoBuffer& password, CZipFileHeader& header,
                                             CZipStorage& storage, bool ignoreCheck)
{
    InitKeys(password);
    char block[headerSize];
    storage.ReadBytes(block, headerSize, false);
    DecryptBytes(block, headerSize);
    BYTE check = (header.m_flags & CZipFileHeader::flagDataDescriptor) ? static_cast<BYTE>(header.m_dosTime >> 8)
                                                                        : static_cast<BYTE>(header.m_crc32 >> 24);
    bool ok = static_cast<BYTE>(block[11]) == check || ignoreCheck;
    SecureZeroMemory(block, sizeof block);
    return ok;
}
