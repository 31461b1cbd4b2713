// CTempWipeList: the temporary plaintext files to wipe (overwrite, then remove) once no
// program holds them open: the copies handed to other programs to open, and the empty
// files that reserved their names.
//
// A copy handed to a program stays listed until this program ends, also after it was
// wiped: a program that does not hold its file open (an editor) writes it again under the
// same name when the user saves, so every look at the list wipes a listed name that
// exists again. When the program ends the list is remembered in the profile
// ("Settings"/"TempFilesLeft") and the next start wipes the remembered names that exist;
// those stay listed only while a program still holds them.
//
// Only names the program gives its own temporary files are ever remembered or wiped from
// the profile: a changed setting cannot make the program wipe another file.
#pragma once

#include "framework/base/Collections.h"
#include "framework/base/String.h"

#include <vector>

class CTempWipeList {
public:
    // Lists a copy handed to another program: it stays listed until the program ends.
    // A name is listed once (names compare without regard to case).
    void Add(const CString& path);
    // Lists a file that leaves the list once it is gone: the empty file that reserved a
    // copy's name, or a copy nobody was given.
    void AddUntilGone(const CString& path);
    bool Contains(const CString& path) const;
    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_entries.size()); }
    const CString& GetAt(INT_PTR index) const { return m_entries[static_cast<size_t>(index)].path; }

    // Wipes at once a copy that was never handed to a program (a failed decryption, an
    // open the user declined or that found no program), and the listed empty file that
    // reserved its name (the copy's name without its last extension). Whatever cannot be
    // wiped now is listed until it is gone. True when the copy is gone.
    bool Discard(const CString& path);
    // One look at the list: wipes every listed file that exists and that no other
    // program holds open, and drops the files that are gone and need not stay listed.
    // Returns how many listed files are still there (held, or not wiped).
    int WipeReleased();
    // The listed files that are still there.
    void GetRemaining(CStringArray& files) const;

    // Writes the list to the profile (removes the value when the list is empty).
    void Save() const;
    // Lists the remembered files that are temporary files of this program, until they
    // are gone.
    void Load();

private:
    struct Entry {
        CString path;
        bool keep;   // stays listed after it is gone
    };
    void Insert(const CString& path, bool keep);
    // Drops the files that are gone and need not stay listed.
    void DropGone();

    std::vector<Entry> m_entries;
};

// Whether `path` names a temporary file of this program: directly inside the user's
// temporary folder, with a name that starts with "ENC" and no folder or stream parts.
bool IsProgramTempFile(const CString& path);
