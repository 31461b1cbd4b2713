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
// The list knows each copy by the identity of the file the program made (its volume and
// its index there), taken when the copy was made, before anyone else had its name. A
// listed name that still names that file is overwritten and deleted whatever its link
// count: a second hard link that the program the copy was handed to made (a cache, a
// backup tool) shares the overwritten data and keeps no plaintext. Anything else under a
// listed name (a file that replaced the copy, or that a program wrote again after the
// wipe, as an editor saves) is wiped by how the name stands to its bytes. When the name
// is the file's only one, the file is overwritten and deleted too, through a handle
// checked to be the file just examined: nothing but the program's own temporary name
// leads to it, and what it holds is most likely the user's plaintext, saved again. A
// link of its own (a reparse point) or a hard link of another file is deleted by its
// name and never overwritten: the other name keeps its bytes. A name that opens another
// file and cannot be deleted without it (a Unix symbolic link, as Wine shows one) is
// left alone and leaves the list. The identity is forgotten once the name no longer
// names the copy: the index of a deleted file may be given to another.
//
// A copy just handed to a program is left alone until that program has had the chance
// to open it: for a grace time after the hand-over, and until the process the shell
// started for it is ready for input or has ended (CStartedProgram). A program that is
// slow to start would otherwise find its file gone, since a copy nobody holds open yet
// looks released. The looks over the whole list wait so; a look at one name waits only
// when its caller asks, and the program's end waits for nothing.
//
// Only names of the program's own temporary form (IsProgramTempFile) are ever listed,
// remembered or wiped: a changed setting or a user's file cannot make the program wipe
// a file under any other name.
//
// The list belongs to the UI thread; Contains may also be asked from the job's worker,
// which must never use a listed name for a temporary file of its own.
#pragma once

#include "app/jobs/StartedProgram.h"
#include "core/FileIdentity.h"
#include "framework/base/Collections.h"
#include "framework/base/String.h"

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

class CTempWipeList {
public:
    // How long a copy handed to a program is left alone at least (milliseconds).
    static constexpr ULONGLONG kHandOverGrace = 5000;

    CTempWipeList() = default;
    CTempWipeList(const CTempWipeList&) = delete;
    CTempWipeList& operator=(const CTempWipeList&) = delete;

    // Takes note of a copy this program has just made, by the identity read through the
    // handle that made it, before its name was given to anyone: once the name is listed
    // (Add, AddUntilGone, Discard), the list knows the copy by it.
    void Made(const CString& path, const CFileIdentity& made);
    // Lists a copy handed to another program: it stays listed until the program ends.
    // A name is listed once (names compare without regard to case); a name that is not a
    // temporary file of this program is not listed. A name listed without a note of
    // Made is known by the file it names now only when that file is its only name and
    // leads nowhere else; otherwise what is under it is wiped as another file, and a
    // second hard link made later is not overwritten through it.
    void Add(const CString& path);
    // Lists a copy just handed to a program, as Add does, and leaves it alone until the
    // program has had the chance to open it: for kHandOverGrace from now, and until
    // `program` (the process the shell started for it; empty when none is known) is
    // ready for input or has ended.
    void HandOver(const CString& path, CStartedProgram program);
    // Whether the listed copy still waits for the program it was handed to (HandOver).
    bool AwaitsProgram(const CString& path);
    // The program ends: no copy waits for its program any more.
    void StopAwaiting();
    // The clock of the hand-overs, in milliseconds (GetTickCount64 unless set): tests
    // set their own, and a look at a copy that waits for its program asks it.
    void SetClock(std::function<ULONGLONG()> clock) { m_clock = std::move(clock); }
    // Lists a file that leaves the list once it is gone: the empty file that reserved a
    // copy's name, or a copy nobody was given.
    void AddUntilGone(const CString& path);
    // Whether a copy handed to another program is listed: that program may write it
    // again at any time, so the list needs looking at for as long as the program runs.
    bool HasHandedCopies() const;
    // Whether the name is listed; any thread may ask.
    bool Contains(const CString& path) const;
    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_entries.size()); }
    const CString& GetAt(INT_PTR index) const { return m_entries[static_cast<size_t>(index)].path; }

    // Wipes at once a copy that was never handed to a program (a failed decryption, an
    // open the user declined or that found no program), and the listed empty file that
    // reserved its name (the copy's name without its last extension). Whatever cannot be
    // wiped now is listed until it is gone. True only when nothing of the copy is left
    // to wipe and none of its plaintext went without being overwritten; a name that is
    // not a temporary file of this program is left alone (false).
    bool Discard(const CString& path);
    // One look at the list: wipes every listed file that exists, that no other program
    // holds open and that does not wait for its program, and drops the files that are
    // gone and need not stay listed, and the names that lead to another file.
    // Returns how many listed files are still there (held, waiting, or not wiped).
    int WipeReleased();
    // The same look at one name, listed first (as Add does) when it is not, except that
    // it does not wait for the program the copy was handed to: the user may ask for it,
    // and a look on its own asks AwaitsProgram first. True when nothing is left there to
    // wipe (wiped, gone, or left alone as another file's name).
    bool WipeReleased(const CString& path);
    // The listed files that are still there.
    void GetRemaining(CStringArray& files) const;
    // The names whose plaintext went without being overwritten since the list was made:
    // the copy was removed or replaced by another program before a look could wipe it
    // (or, remembered from another run, found changed), or the overwrite of what was
    // under the name failed. A file the list overwrote is not among them, nor a hard link
    // of another file deleted by its name. Listed names that are there again are not
    // given (GetRemaining gives them).
    void GetNotOverwritten(CStringArray& files) const;

    // Writes the list to the profile, together with the remembered names of another
    // instance: every remembered name this list neither read nor wrote (removes the
    // value when nothing is left to remember). A copy still there is remembered with its
    // identity, size and last write time.
    void Save();
    // Lists the remembered files that are temporary files of this program, until they
    // are gone; from now on this list answers for them. A remembered copy is known by its
    // identity, and overwritten through every link it has, only while it is found
    // unchanged: a file another program wrote or put there since cannot be told from
    // another file, and is wiped as one (overwritten only when the name is its only one);
    // the copy is then named as not overwritten. A name remembered without an identity is
    // wiped as another file too.
    void Load();

private:
    struct Entry {
        CString path;
        bool keep = false;        // stays listed after it is gone
        CFileIdentity made;       // the copy, while the name is known to name it
        bool exact = false;       // remembered from another run: also the same size and write time
        bool plaintext = false;   // the copy holds plaintext: the program wrote it, or it was seen with content
        // Handed to a program that may not have opened it yet: left alone until
        // `handedAt` + kHandOverGrace has passed and `program` is ready.
        bool awaiting = false;
        bool toldAwaiting = false;   // the trace has said that it waits for its program
        ULONGLONG handedAt = 0;
        CStartedProgram program;
    };
    // What one look did with a name.
    enum class Look {
        Gone,      // nothing is there: wiped, deleted, or not there
        Held,      // still there: held by another program, or the wipe failed
        NotOurs,   // leads to another file that cannot be deleted without it; left as it is
    };
    void Insert(const CString& path, bool keep);
    // Whether the copy still waits for its program; stops waiting once it need not.
    bool Awaits(Entry& entry);
    ULONGLONG Now() const { return m_clock ? m_clock() : ::GetTickCount64(); }
    Entry* Find(const CString& path);
    void Erase(const CString& path);
    // Looks at one listed name and wipes what is to be wiped there; `lost` tells whether
    // plaintext under the name went without being overwritten.
    Look LookAt(Entry& entry, bool& lost);
    // The name no longer names the copy: nothing under it is overwritten from now on.
    static void Forget(Entry& entry);
    void NoteNotOverwritten(const CString& path);
    // Drops the files that are gone and need not stay listed.
    void DropGone();

    std::vector<Entry> m_entries;
    // Copies made and not listed yet, with their identities.
    std::vector<Entry> m_made;
    std::vector<CString> m_notOverwritten;
    // The remembered names this list read or wrote: the profile's other names are
    // another instance's.
    std::vector<CString> m_remembered;
    // Guards m_entries against the worker's Contains while the UI thread changes it.
    mutable std::mutex m_lock;
    std::function<ULONGLONG()> m_clock;
};

// What the user is told when the program ends: the listed copies it could not overwrite,
// those still open in another program, those still there for another reason, and those
// that went without an overwrite, each kind with what comes of it; empty when every copy
// was wiped.
CString CopiesNotWipedMessage(const CTempWipeList& wipes);

// Whether `path` names a temporary file of this program: directly inside the user's
// temporary folder, with a name the system made for it ("ENC", one to four hex digits,
// ".tmp"), optionally followed by one further extension (a decrypted copy's type) that
// holds no dot and no folder or stream parts.
bool IsProgramTempFile(const CString& path);

// What WipeTempCopy did with a name.
enum class TempCopyWipe {
    Gone,           // nothing was there
    Wiped,          // overwritten and gone: the copy, or another file whose only name it was
    DeletedLink,    // a link or a hard link of another file, deleted by its name only
    NotOverwritten, // gone without an overwrite: the overwrite failed, or another program
                    // removed the file first
    Left,           // leads to another file that cannot be deleted without it: left alone
    Failed,         // still there
};
// Wipes the temporary copy `path` by the list's rules, whether or not another program
// holds it: overwritten and deleted while it names the file `made` describes, else
// wiped as another file (overwritten only when the name is its only one). `size` gets
// the size of what was there (0 when nothing was). Any thread.
TempCopyWipe WipeTempCopy(const CString& path, const CFileIdentity& made, ULONGLONG& size);
