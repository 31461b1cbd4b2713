// CTempWipeList: the temporary plaintext files to wipe (overwrite, then remove) once no
// program holds them open: the copies handed to other programs to open, and the empty
// files that reserved their names.
//
// A copy handed to a program stays listed until this program ends, also after it was
// wiped: a program that does not hold its file open (an editor) writes it again under the
// same name when the user saves, so every look at the list wipes a listed name that
// exists again, and the view keeps looking for as long as such a copy is listed. When
// the program ends the list is remembered in the profile ("Settings"/"TempFilesLeft"),
// merged with what another running instance remembered there, and the next start wipes
// the remembered names that exist; those stay listed only while a program still holds
// them.
//
// Only names of the program's own temporary form (IsProgramTempFile) are ever listed,
// remembered or wiped: a changed setting or a user's file cannot make the program wipe
// another file. A listed name that is a link (a reparse point) or one of several hard
// links to its file is only deleted, never overwritten: the bytes behind it may be
// another file's. A name that opens another file and cannot be deleted without it (a
// Unix symbolic link, as Wine shows one) leaves the list untouched.
#pragma once

#include "framework/base/Collections.h"
#include "framework/base/String.h"

#include <vector>

class CTempWipeList {
public:
    // Lists a copy handed to another program: it stays listed until the program ends.
    // A name is listed once (names compare without regard to case); a name that is not a
    // temporary file of this program is not listed.
    void Add(const CString& path);
    // Lists a file that leaves the list once it is gone: the empty file that reserved a
    // copy's name, or a copy nobody was given.
    void AddUntilGone(const CString& path);
    // Whether a copy handed to another program is listed: that program may write it
    // again at any time, so the list needs looking at for as long as the program runs.
    bool HasHandedCopies() const;
    bool Contains(const CString& path) const;
    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_entries.size()); }
    const CString& GetAt(INT_PTR index) const { return m_entries[static_cast<size_t>(index)].path; }

    // Wipes at once a copy that was never handed to a program (a failed decryption, an
    // open the user declined or that found no program), and the listed empty file that
    // reserved its name (the copy's name without its last extension). Whatever cannot be
    // wiped now is listed until it is gone. True when the copy is gone; a name that is
    // not a temporary file of this program is left alone (false).
    bool Discard(const CString& path);
    // One look at the list: wipes every listed file that exists and that no other
    // program holds open, and drops the files that are gone and need not stay listed,
    // and the names that lead to another file.
    // Returns how many listed files are still there (held, or not wiped).
    int WipeReleased();
    // The listed files that are still there.
    void GetRemaining(CStringArray& files) const;

    // Writes the list to the profile, together with the remembered names of another
    // instance: every remembered name this list neither read nor wrote (removes the
    // value when nothing is left to remember).
    void Save();
    // Lists the remembered files that are temporary files of this program, until they
    // are gone; from now on this list answers for them.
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
    // The remembered names this list read or wrote: the profile's other names are
    // another instance's.
    std::vector<CString> m_remembered;
};

// Whether `path` names a temporary file of this program: directly inside the user's
// temporary folder, with a name the system made for it ("ENC", one to four hex digits,
// ".tmp"), optionally followed by one further extension (a decrypted copy's type) that
// holds no dot and no folder or stream parts.
bool IsProgramTempFile(const CString& path);
