// CLinkedNames: the originals of one job pass that had other names (hard links) when the
// pass removed theirs. Such a name goes without an overwrite, and its content remains
// readable under the others; but when another of those names is itself in the job, the
// pass encrypts (or decrypts) that one too, and the last name of the file goes with a
// wipe as any file does. So the warning of a name is held while a later entry of the
// job's list names the same file, and dropped once the file's last name went wiped; it
// is given when another name of the file is still there (outside the job, or an entry
// that failed or that a stop left).
//
// A file is known by its volume and index (CFileIdentity::IsSameFile). The identities of
// the list's entries are read once, at the first question, and only from that entry on:
// the walk asks about ever later entries.
#pragma once

#include "app/jobs/AddInfo.h"
#include "core/FileIdentity.h"
#include "framework/base/String.h"

#include <functional>
#include <map>
#include <tuple>
#include <vector>

class CLinkedNames {
public:
    CLinkedNames() = default;
    CLinkedNames(const CLinkedNames&) = delete;
    CLinkedNames& operator=(const CLinkedNames&) = delete;

    // Whether an entry of `list` after `index` names the file `file` under another path
    // and is one the pass works on (`takes` answers for a file name).
    bool NameFollows(const CAddInfoList& list, int index, const CFileIdentity& file,
                     const std::function<bool(const CString&)>& takes);
    // Holds the warning line of a name of `file` until the file's later names are done.
    void Hold(const CFileIdentity& file, const CString& line);
    // Takes the held lines of `file` out, in the order they were held: to be given when
    // a name of it remains, dropped when its last name went.
    std::vector<CString> Take(const CFileIdentity& file);
    // Takes every held line out, in the order they were held.
    std::vector<CString> TakeAll();

private:
    using Key = std::tuple<DWORD, DWORD, DWORD>;   // volume, index high, index low
    static Key KeyOf(const CFileIdentity& file);
    // Reads the identities of the file entries from `from` on, once.
    void Index(const CAddInfoList& list, int from, const std::function<bool(const CString&)>& takes);

    bool m_bIndexed = false;
    std::map<Key, std::vector<int>> m_entries;   // the entries naming each file
    std::vector<std::pair<Key, CString>> m_held;
};
