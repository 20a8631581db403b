/*
 * Writes an output under a hidden name beside its target and renames it over the target on commit.
 * The constructor checks the target and prepares the names, createStream lists the hidden file in
 * a small static table and opens it, and commit does the rename; the destructor deletes what was
 * not committed and frees the table entry. The signal handlers walk the same table, so a process
 * ended by a signal removes its files too. What the check finds is kept as text in problem, later
 * failures as an errno value in errorNumber, and error() reports the former first.
 */
#include "TempOutputFile.h"
#include "OutputFileStream.h"
#include "SystemError.h"

#include "framework/FileDescriptors.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <cwchar>
#else
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
    // The names are prepared before the files exist, so the handler only has to unlink.
    constexpr int maxPending = 4;
   #if JUCE_WINDOWS
    // A fixed size, so the handler finds the whole path in static memory and needs no allocation.
    constexpr size_t maxPath = 4096;
    struct Pending { wchar_t path[maxPath]; };
    void removePending (const Pending& p) { ::_wunlink (p.path); }
   #else
    constexpr size_t nameBuffer = 1024;
    // A name relative to an open folder, so removal works however long the folder's path is. The
    // descriptor must stay open for as long as the slot is in use.
    struct Pending { int folder; char name[nameBuffer]; };
    void removePending (const Pending& p) { ::unlinkat (p.folder, p.name, 0); }
   #endif
    Pending pending[maxPending];
    // A signal may arrive between any two instructions, hence the volatile sig_atomic_t. A nonzero
    // value promises that the entry in pending is complete.
    volatile std::sig_atomic_t pendingUsed[maxPending];

    // Runs inside a signal handler, so it takes no lock and allocates nothing. The flags stay set
    // because the process is about to end.
    void removeAllPending()
    {
        for (int i = 0; i < maxPending; ++i)
            if (pendingUsed[i] != 0)
                removePending (pending[i]);
    }

    // Copies the entry into the first free slot and returns its index, or -1 when all four are
    // taken.
    int registerPending (const Pending& p)
    {
        for (int i = 0; i < maxPending; ++i)
        {
            if (pendingUsed[i] == 0)
            {
                pending[i] = p;
                // The handler must never see the slot before its name.
                std::atomic_signal_fence (std::memory_order_seq_cst);
                pendingUsed[i] = 1;
                return i;
            }
        }
        return -1;
    }

    // Accepts -1, so the destructors can call it whether or not a slot was taken. The entry itself
    // stays in place until the slot is used again.
    void releasePending (int slot)
    {
        if (slot >= 0)
            pendingUsed[slot] = 0;
    }

    // Makes the hidden name differ between runs that write the same target at the same time.
    juce::uint64 randomBits()
    {
        return (juce::uint64) juce::Random::getSystemRandom().nextInt64();
    }

   #if ! JUCE_WINDOWS
    /** The folder held open, reached one name at a time from the root, so a
        path longer than the system's limit still works; -1 and errno on failure. */
    int openFolder (const juce::File& folder)
    {
       #ifdef O_PATH
        // An O_PATH descriptor needs no read permission on the folder itself and still serves as
        // the base for the *at calls below.
        constexpr int flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
       #else
        constexpr int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
       #endif
        const auto path = folder.getFullPathName().toStdString();
        auto fd = ::open ("/", flags);

        // Takes the path apart at its slashes and skips empty parts. For "/home/out" the slash at
        // 0 gives an empty part, then 1 to 5 gives "home" and 6 to 9 gives "out"; start becomes 10
        // and the loop ends.
        for (size_t start = 0; fd >= 0 && start < path.size();)
        {
            const auto end = std::min (path.find ('/', start), path.size());
            if (end > start)
            {
                const auto next = ::openat (fd, path.substr (start, end - start).c_str(), flags);
                // close() may overwrite errno, which the caller needs to explain a failed openat.
                // A failed step leaves fd at -1, which ends the loop and is returned.
                const auto openError = errno;
                ::close (fd);
                errno = openError;
                fd = next;
            }
            start = end + 1;
        }
        return fd;
    }

    // Words an openFolder failure for the user. Other errors get the prefix "its folder: " so they
    // are not taken for a fault of the file itself.
    juce::String folderProblem (int errorNumber)
    {
        if (errorNumber == ENOENT)
            return "no such folder";
        if (errorNumber == ENOTDIR)
            return "no such folder (a file stands in its path)";
        return "its folder: " + describeSystemError (errorNumber);
    }

    // fpathconf gives -1 when it fails or knows no limit; 255 is used then.
    size_t nameMaxOf (int folder)
    {
        const auto n = ::fpathconf (folder, _PC_NAME_MAX);
        return n > 0 ? (size_t) n : 255;
    }
   #endif
}

std::string partFileName (const std::string& targetName, size_t nameMax, juce::uint64 random)
{
    // Sixteen hex digits and the terminating zero.
    char digits[17];
    std::snprintf (digits, sizeof (digits), "%016llx", (unsigned long long) random);
    // The suffix takes 6 + 16 = 22 bytes. With nameMax at 255 and one byte for the leading dot, at
    // most 232 bytes of the target name are kept.
    const auto suffix = ".part-" + std::string (digits);

    // Cut where a character starts, never inside a UTF-8 sequence.
    auto kept = std::min (targetName.size(), nameMax > suffix.size() + 1 ? nameMax - suffix.size() - 1 : 0);
    // Bytes of the form 10xxxxxx continue a character. If a two-byte character sits at 231 and
    // 232, kept starts at 232, sees the second byte and steps back to 231, which drops the
    // character whole. An uncut name skips the loop.
    while (kept > 0 && kept < targetName.size() && (targetName[kept] & 0xc0) == 0x80)
        --kept;

    return "." + targetName.substr (0, kept) + suffix;
}

// The check runs here, so a caller can ask error() before it starts any long work.
TempOutputFile::TempOutputFile (const juce::File& t)
    : target (t)
{
    prepare();
}

#if JUCE_WINDOWS

void TempOutputFile::prepare()
{
    if (! target.getParentDirectory().isDirectory())
        problem = "no such folder";
    else if (target.isDirectory())
        problem = "it is a folder";

    // Windows counts 255 UTF-16 units, never more than the UTF-8 bytes.
    const auto name = partFileName (target.getFileName().toStdString(), 255, randomBits());
    temp = target.getSiblingFile (juce::String::fromUTF8 (name.c_str()));
}

// The file is deleted before its slot is released, so a signal between the two still finds it
// listed. After a commit the hidden name is gone and only the slot is left to free.
TempOutputFile::~TempOutputFile()
{
    if (slot >= 0 && ! committed)
        temp.deleteFile();
    releasePending (slot);
}

std::unique_ptr<juce::OutputStream> TempOutputFile::createStream()
{
    if (problem.isNotEmpty())
        return {};

    const auto path = temp.getFullPathName();
    // Points into the text held by path, which therefore has to stay a named local until the copy
    // is made.
    const auto* wide = path.toWideCharPointer();
    Pending p {};
    // The buffer also holds the terminating zero, so the longest path that fits has 4095 units.
    if (std::wcslen (wide) >= maxPath)
    {
        errorNumber = ENAMETOOLONG;
        return {};
    }
    std::wcscpy (p.path, wide);
    // Listed before the file exists, so no signal can fall between creating and listing it.
    // Unlinking a name that does not exist yet does no harm.
    slot = registerPending (p);

    const auto fd = quillon::descriptor::createTruncated (temp);
    if (fd < 0)
    {
        errorNumber = errno;
        return {};
    }
    return std::make_unique<OutputFileStream> (fd, errorNumber);
}

bool TempOutputFile::commit()
{
    // After a write error the target must stay as it was, so an incomplete file is refused here.
    if (problem.isNotEmpty() || errorNumber != 0)
        return false;

    // Windows' rename refuses to replace an existing file.
    if (MoveFileExW (temp.getFullPathName().toWideCharPointer(), target.getFullPathName().toWideCharPointer(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0)
    {
        const auto code = GetLastError();
        // Translated to errno values because error() words its message through
        // describeSystemError. For example, a target held open by another program is reported as
        // EACCES, and unlisted codes become EIO.
        errorNumber = code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION ? EACCES
                    : code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND   ? ENOENT
                    : code == ERROR_DISK_FULL                                        ? ENOSPC
                                                                                     : EIO;
        return false;
    }
    committed = true;
    return true;
}

juce::File TempOutputFile::file() const
{
    return temp;
}

#else

// Each round opens the target's folder and looks at the name in it; a link replaces target and
// starts another round. On success folder stays open for the later calls, and the destructor
// closes it on the error paths too.
void TempOutputFile::prepare()
{
    // Links are followed by hand, up to the system's own limit, so the hidden
    // file lands beside the file they name.
    constexpr int maxLinks = 40;
    // Round 0 looks at the path as given. Forty links are followed; one more ends with ELOOP.
    for (int links = 0;; ++links)
    {
        // Once a link was followed, messages name the file it led to, since the user typed another
        // path.
        const auto via = links > 0 ? "it links to '" + target.getFullPathName() + "': " : juce::String();
        folder = openFolder (target.getParentDirectory());
        if (folder < 0)
        {
            problem = via + folderProblem (errno);
            return;
        }

        targetName = target.getFileName().toStdString();
        const auto nameMax = nameMaxOf (folder);
        if (targetName.size() > nameMax)
        {
            problem = via + "its name takes " + juce::String ((int) targetName.size()) + " bytes, more than the "
                      + juce::String ((int) nameMax) + " its file system allows";
            return;
        }

        struct stat info {};
        if (::fstatat (folder, targetName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        {
            // A missing file is the normal case of a new output: the loop ends with no problem and
            // no owner or mode to keep.
            if (errno != ENOENT)
                problem = via + describeSystemError (errno);
            break;
        }

        if (S_ISLNK (info.st_mode))
        {
            char text[4097];
            const auto n = ::readlinkat (folder, targetName.c_str(), text, sizeof (text) - 1);
            if (links >= maxLinks || n <= 0)
            {
                problem = via + describeSystemError (links >= maxLinks ? ELOOP : errno);
                return;
            }
            // readlinkat does not terminate the text; the buffer has one byte more than it was
            // allowed to fill.
            text[n] = 0;
            const auto linked = juce::String::fromUTF8 (text, (int) n);
            // A relative link counts from the folder that holds it: "/out/a.wav" linking to
            // "takes/b.wav" leads to "/out/takes/b.wav".
            target = linked.startsWithChar ('/') ? juce::File (linked) : target.getParentDirectory().getChildFile (linked);
            ::close (folder);
            folder = -1;
            continue;
        }

        if (S_ISDIR (info.st_mode))
        {
            problem = via + "it is a folder";
            return;
        }
        // A rename would replace a device or pipe with a plain file instead of writing to it.
        if (! S_ISREG (info.st_mode))
        {
            problem = via + "it is not a regular file";
            return;
        }

        keepsOwnerAndMode = true;
        ownerId = (unsigned) info.st_uid;
        groupId = (unsigned) info.st_gid;
        // Keeps the set-user-ID, set-group-ID and sticky bits along with the nine permission bits.
        mode = (unsigned) (info.st_mode & 07777);
        break;
    }

    // Bounded by the file system and by Pending::name, whose last byte is for the terminating
    // zero. The memcpy in createStream relies on this bound.
    partName = partFileName (targetName, std::min (nameMaxOf (folder), nameBuffer - 1), randomBits());
}

TempOutputFile::~TempOutputFile()
{
    // A slot is held only when createStream made the file, so nothing is unlinked that this object
    // did not create. The folder is closed last because the unlink and the handler both go through
    // it.
    if (slot >= 0 && ! committed)
        ::unlinkat (folder, partName.c_str(), 0);
    releasePending (slot);
    if (folder >= 0)
        ::close (folder);
}

// A file that replaces another starts as 0600 so its contents are not exposed before commit sets
// the mode; a new one gets 0666 less the umask.
std::unique_ptr<juce::OutputStream> TempOutputFile::createStream()
{
    if (problem.isNotEmpty())
        return {};

    Pending p {};
    p.folder = folder;
    std::memcpy (p.name, partName.c_str(), partName.size() + 1);
    slot = registerPending (p);

    // Private until committed: the target's own bits go on at the end.
    const auto fd = ::openat (folder, partName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              keepsOwnerAndMode ? 0600 : 0666);
    if (fd < 0)
    {
        errorNumber = errno;
        // With O_EXCL a failure can mean that the name belongs to someone else. Giving up the slot
        // keeps the destructor and the handler away from that file.
        releasePending (slot);
        slot = -1;
        return {};
    }
    return std::make_unique<OutputFileStream> (fd, errorNumber);
}

bool TempOutputFile::commit()
{
    // Without a slot no hidden file was created, so there is nothing to rename.
    if (problem.isNotEmpty() || errorNumber != 0 || slot < 0)
        return false;

    if (keepsOwnerAndMode)
    {
        // The owner where the system lets us (root, or a group of ours); the mode always.
        auto changeOwner = [this] (unsigned owner)
        {
            // An owner of -1 leaves the user unchanged, so the same call can set the group alone.
            return ::fchownat (folder, partName.c_str(), (uid_t) owner, (gid_t) groupId, AT_SYMLINK_NOFOLLOW) == 0;
        };
        // Someone else's file we may not give away stays ours, with its group where we may.
        if ((ownerId != (unsigned) ::geteuid() || groupId != (unsigned) ::getegid()) && ! changeOwner (ownerId))
            changeOwner ((unsigned) -1);

        // Comes after the owner change, because chown may clear the set-user-ID and set-group-ID
        // bits.
        if (::fchmodat (folder, partName.c_str(), (mode_t) mode, 0) != 0)
        {
            errorNumber = errno;
            return false;
        }
    }

    // Both names are in the same folder, so the rename stays on one file system and swaps the
    // files in one step: others see the old file or the complete new one.
    if (::renameat (folder, partName.c_str(), folder, targetName.c_str()) != 0)
    {
        errorNumber = errno;
        return false;
    }
    committed = true;
    return true;
}

juce::File TempOutputFile::file() const
{
   #if JUCE_LINUX
    // Through the open folder: still there when the folder was renamed or its path is too long.
    if (::access ("/proc/self/fd", X_OK) == 0)
        return juce::File ("/proc/self/fd/" + juce::String (folder)).getChildFile (juce::String::fromUTF8 (partName.c_str()));
   #endif
    return target.getSiblingFile (juce::String::fromUTF8 (partName.c_str()));
}

#endif

juce::String TempOutputFile::error() const
{
    if (problem.isNotEmpty())
        return problem;
    return errorNumber != 0 ? describeSystemError (errorNumber) : juce::String();
}

namespace
{
   #if JUCE_WINDOWS
    extern "C" void removePendingAndDie (int signalNumber)
    {
        removeAllPending();
        ::signal (signalNumber, SIG_DFL);
        ::raise (signalNumber);
    }
   #else
    // Restores the default action and raises the signal again, so the parent sees the process
    // ended by the signal itself. The raised signal stays blocked until this handler returns.
    extern "C" void removePendingAndDie (int signalNumber, siginfo_t* info, void*)
    {
        // A file-size limit this process ran into: the write fails with EFBIG and says so.
        if (signalNumber == SIGXFSZ && info != nullptr && info->si_code == SI_USER && info->si_pid == ::getpid())
            return;

        removeAllPending();
        ::signal (signalNumber, SIG_DFL);
        ::raise (signalNumber);
    }

    void removePendingOn (int signalNumber)
    {
        struct sigaction previous {};
        // A signal the caller chose to ignore (nohup, a background job) stays ignored.
        if (::sigaction (signalNumber, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            return;

        struct sigaction action {};
        action.sa_sigaction = removePendingAndDie;
        action.sa_flags = SA_SIGINFO;
        // Blocks the other signals while the handler runs, so the removal is not interrupted by a
        // second one.
        sigfillset (&action.sa_mask);
        ::sigaction (signalNumber, &action, nullptr);
    }
   #endif
}

void removeTempOutputsOnSignals()
{
   #if JUCE_WINDOWS
    // Ctrl+C and Ctrl+Break; Windows has no hang-up signal or file-size limit.
    for (const auto signalNumber : { SIGINT, SIGTERM, SIGBREAK, SIGABRT })
        if (::signal (signalNumber, removePendingAndDie) == SIG_IGN)
            ::signal (signalNumber, SIG_IGN);
   #else
    // Every signal whose default action ends the process; STOP and KILL cannot be caught.
    const int endingSignals[] = {
        SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGSEGV, SIGUSR1, SIGUSR2,
        SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
       #ifdef SIGSTKFLT
        SIGSTKFLT,
       #endif
       #ifdef SIGIO
        SIGIO,
       #endif
       #ifdef SIGPWR
        SIGPWR,
       #endif
       #ifdef SIGEMT
        SIGEMT,
       #endif
    };
    for (const auto signalNumber : endingSignals)
        removePendingOn (signalNumber);

   #ifdef SIGRTMIN
    // The range is walked in a loop because SIGRTMIN need not be a compile-time constant.
    // Real-time signals end the process by default too.
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
        removePendingOn (signalNumber);
   #endif
   #endif
}
