#include "TempOutputFile.h"
#include "OutputFileStream.h"
#include "SystemError.h"

#include "framework/FileDescriptors.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#if JUCE_WINDOWS
 #include <windows.h>
 #include <cwchar>
#else
 #include <unistd.h>
#endif

namespace
{
   #if JUCE_WINDOWS
    using PathChar = wchar_t;
    const PathChar* nativePath (const juce::String& path) { return path.toWideCharPointer(); }
    size_t pathLength (const PathChar* path) { return std::wcslen (path); }
    void removeFile (const PathChar* path) { ::_wunlink (path); }
   #else
    using PathChar = char;
    const PathChar* nativePath (const juce::String& path) { return path.toRawUTF8(); }
    size_t pathLength (const PathChar* path) { return std::strlen (path); }
    void removeFile (const PathChar* path) { ::unlink (path); }
   #endif

    // Paths prepared before the files exist, so the handler only has to unlink.
    constexpr int maxPending = 4, maxPath = 4096;
    PathChar pendingPaths[maxPending][maxPath];
    volatile std::sig_atomic_t pendingUsed[maxPending];

    extern "C" void removePendingAndDie (int signalNumber)
    {
        for (int i = 0; i < maxPending; ++i)
            if (pendingUsed[i] != 0)
                removeFile (pendingPaths[i]);

        ::signal (signalNumber, SIG_DFL);
        ::raise (signalNumber);
    }

    int registerPending (const juce::File& f)
    {
        const auto fullPath = f.getFullPathName();
        const auto* path = nativePath (fullPath);
        const auto length = pathLength (path);
        if (length >= (size_t) maxPath)
            return -1;

        for (int i = 0; i < maxPending; ++i)
        {
            if (pendingUsed[i] == 0)
            {
                std::memcpy (pendingPaths[i], path, (length + 1) * sizeof (PathChar));
                pendingUsed[i] = 1;
                return i;
            }
        }
        return -1;
    }

    /** Puts from in to's place, replacing it, as one step where the system allows. */
    bool replaceFile (const juce::File& from, const juce::File& to)
    {
       #if JUCE_WINDOWS
        // Windows' rename refuses to replace an existing file.
        if (MoveFileExW (from.getFullPathName().toWideCharPointer(), to.getFullPathName().toWideCharPointer(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
            return true;
        const auto code = GetLastError();
        errno = code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION ? EACCES
              : code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND   ? ENOENT
              : code == ERROR_DISK_FULL                                        ? ENOSPC
                                                                               : EIO;
        return false;
       #else
        return ::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
       #endif
    }
}

TempOutputFile::TempOutputFile (const juce::File& t)
    : target (t),
      temp (t.getSiblingFile ("." + t.getFileName() + ".part-" + juce::String::toHexString (juce::Random().nextInt64())))
{
    slot = registerPending (temp);
}

TempOutputFile::~TempOutputFile()
{
    temp.deleteFile();
    if (slot >= 0)
        pendingUsed[slot] = 0;
}

std::unique_ptr<juce::OutputStream> TempOutputFile::createStream()
{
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
    if (errorNumber != 0)
        return false;
    if (! replaceFile (temp, target))
    {
        errorNumber = errno;
        return false;
    }
    return true;
}

juce::String TempOutputFile::error() const
{
    return errorNumber != 0 ? describeSystemError (errorNumber) : juce::String();
}

void removeTempOutputsOnSignals()
{
   #if JUCE_WINDOWS
    // Ctrl+C and Ctrl+Break; Windows has no hang-up signal or file-size limit.
    for (const auto signalNumber : { SIGINT, SIGTERM, SIGBREAK })
        if (::signal (signalNumber, removePendingAndDie) == SIG_IGN)
            ::signal (signalNumber, SIG_IGN);
   #else
    for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP })
    {
        struct sigaction previous {};
        // A signal the caller chose to ignore (nohup, a background job) stays ignored.
        if (::sigaction (signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;

        struct sigaction action {};
        action.sa_handler = removePendingAndDie;
        sigemptyset (&action.sa_mask);
        ::sigaction (signalNumber, &action, nullptr);
    }

    ::signal (SIGXFSZ, SIG_IGN);
   #endif
}
