#include "app/jobs/LinkedNames.h"

#include "app/jobs/JobFiles.h"

bool CLinkedNames::NameFollows(const CAddInfoList& list, int index, const CFileIdentity& file,
                               const std::function<bool(const CString&)>& takes)
{
    if (!file.m_bKnown)
        return false;
    Index(list, index + 1, takes);
    const auto found = m_entries.find(KeyOf(file));
    if (found == m_entries.end())
        return false;
    // A selection may list one path twice: that is no other name.
    const CString& path = list[index]->m_path;
    for (int entry : found->second)
        if (entry > index && list[entry]->m_path.CompareNoCase(path) != 0)
            return true;
    return false;
}

void CLinkedNames::Hold(const CFileIdentity& file, const CString& line)
{
    m_held.emplace_back(KeyOf(file), line);
}

std::vector<CString> CLinkedNames::Take(const CFileIdentity& file)
{
    std::vector<CString> lines;
    if (!file.m_bKnown)
        return lines;
    const Key key = KeyOf(file);
    for (auto held = m_held.begin(); held != m_held.end();) {
        if (held->first == key) {
            lines.push_back(held->second);
            held = m_held.erase(held);
        } else {
            ++held;
        }
    }
    return lines;
}

std::vector<CString> CLinkedNames::TakeAll()
{
    std::vector<CString> lines;
    for (const auto& held : m_held)
        lines.push_back(held.second);
    m_held.clear();
    return lines;
}

CLinkedNames::Key CLinkedNames::KeyOf(const CFileIdentity& file)
{
    return {file.m_volume, file.m_indexHigh, file.m_indexLow};
}

void CLinkedNames::Index(const CAddInfoList& list, int from, const std::function<bool(const CString&)>& takes)
{
    if (m_bIndexed)
        return;
    m_bIndexed = true;
    // Only files with other names are ever asked about, so this costs nothing in a job
    // without them; with them, one look at each entry still to come.
    const int n = static_cast<int>(list.GetSize());
    for (int i = from; i < n; ++i) {
        const CAddInfo* entry = list[i];
        if (entry->m_bFolder || !takes(FileNameOf(entry->m_path)))
            continue;
        CFileIdentity identity;
        if (identity.Read(entry->m_path))
            m_entries[KeyOf(identity)].push_back(i);
    }
}
