// Shared by the cipher tests: setting the password as the program does, and the
// independent Python implementation of the encrypted file format and folder names
// (tests/core/encrypted_file.py) run on the host.
#pragma once

#include "tests/support/HostTool.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdint>

#include <string>
#include <vector>

// Name key from the password, then the file key from the name key (no key for an
// empty password).
void UsePassword(const wchar_t* password);

// Runs encrypted_file.py with `args`; fails the test when it does not exit with 0.
std::string RunFormatTool(const std::vector<std::string>& args);

// A key set, every processor path allowed and no stop pending; keys cleared after.
class CipherTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// The raw text of a field of the flat JSON object printed by encrypted_file.py
// (strings without their quotes); empty when missing.
std::string JsonField(const std::string& json, const std::string& key);

// `size` bytes of a file that occupies no disk space.
void MakeSparseFile(const std::wstring& path, uint64_t size);
// The file's size, or -1 when it does not exist.
int64_t FileSize(const std::wstring& path);
