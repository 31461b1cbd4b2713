// CTempWipeList: the temporary plaintext copies that other programs were given to open.
// Each is wiped (overwritten, then removed) once no program holds it open any more; a
// copy still held when the program ends is remembered in the profile
// ("Settings"/"TempFilesLeft") and wiped at the next start.
//
// Only names the program gives its own temporary files are ever remembered or wiped from
// the profile: a changed setting cannot make the program wipe another file.
#pragma once

#include "framework/base/Collections.h"
#include "framework/base/String.h"

class CTempWipeList {
public:
    // Adds a file to wipe, once (names compare without regard to case).
    void Add(const CString& path);
    bool Contains(const CString& path) const;
    INT_PTR GetCount() const { return m_paths.GetSize(); }
    const CString& GetAt(INT_PTR index) const { return m_paths[index]; }

    // Wipes one listed file unless another program holds it open; it leaves the list
    // once it is gone, and so does the listed empty file that reserved its name (the
    // copy's name without its last extension). True when the file is gone.
    bool Wipe(const CString& path);
    // Wipes every listed file that no other program holds open; a file that is gone is
    // dropped. Returns how many stay listed (still held, or not wiped).
    int WipeReleased();

    // Writes the list to the profile (removes the value when the list is empty).
    void Save() const;
    // Adds the remembered files that are temporary files of this program.
    void Load();

private:
    bool WipeOne(const CString& path);

    CStringArray m_paths;
};

// Whether `path` names a temporary file of this program: directly inside the user's
// temporary folder, with a name that starts with "ENC" and no folder or stream parts.
bool IsProgramTempFile(const CString& path);
