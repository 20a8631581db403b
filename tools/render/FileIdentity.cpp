/*
 * Asks the operating system for a file's identity, size and times, and decides whether two paths
 * lead to the same file. readFileState() fills the same structure from Windows' volume and file
 * index or from device and inode elsewhere. namesSameFile() builds on it, comparing the files
 * themselves or, where neither exists yet, their folders and names.
 */
#include "FileIdentity.h"

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <sys/stat.h>
#endif

bool readFileState (const juce::File& f, FileState& state)
{
   #if JUCE_WINDOWS
    // Windows' stat gives every file inode 0: its volume and file index instead.
    // Backup semantics open folders too; sharing everything disturbs no one.
    const auto handle = CreateFileW (f.getFullPathName().toWideCharPointer(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;

    BY_HANDLE_FILE_INFORMATION info {};
    const auto known = GetFileInformationByHandle (handle, &info) != 0;
    CloseHandle (handle);
    auto ticks = [] (FILETIME t) { return (juce::int64) (((unsigned long long) t.dwHighDateTime << 32) | t.dwLowDateTime) * 100; };
    // Filled in even when the query failed, so the state counts only if true is returned. The last
    // field is the creation time here, but the status change time on other systems.
    state = { info.dwVolumeSerialNumber, ((unsigned long long) info.nFileIndexHigh << 32) | info.nFileIndexLow,
              (juce::int64) (((unsigned long long) info.nFileSizeHigh << 32) | info.nFileSizeLow),
              ticks (info.ftLastWriteTime), ticks (info.ftCreationTime) };
    return known;
   #else
    struct stat info {};
    // stat follows symbolic links, so a link and its target give the same identity.
    if (::stat (f.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    auto ns = [] (const timespec& t) { return (juce::int64) t.tv_sec * 1000000000 + t.tv_nsec; };
   #if JUCE_MAC
    state = { (unsigned long long) info.st_dev, (unsigned long long) info.st_ino, (juce::int64) info.st_size,
              ns (info.st_mtimespec), ns (info.st_ctimespec) };
   #else
    state = { (unsigned long long) info.st_dev, (unsigned long long) info.st_ino, (juce::int64) info.st_size,
              ns (info.st_mtim), ns (info.st_ctim) };
   #endif
    return true;
   #endif
}

namespace
{
    bool sameIdentity (const FileState& a, const FileState& b)
    {
        // Size and times are left out, because they may change between the two reads of one and
        // the same file.
        return a.device == b.device && a.index == b.index;
    }
}

bool namesSameFile (const juce::File& a, const juce::File& b)
{
    FileState identityA, identityB;
    const auto existsA = readFileState (a, identityA), existsB = readFileState (b, identityB);

    // If just one of them exists they cannot be the same file.
    if (existsA || existsB)
        return existsA && existsB && sameIdentity (identityA, identityB);

    // For files yet to be created, "out/x.wav" and "./out/x.wav" match through their folder. Names
    // are compared exactly, and a missing folder gives false.
    FileState folderA, folderB;
    return a.getFileName() == b.getFileName()
           && readFileState (a.getParentDirectory(), folderA) && readFileState (b.getParentDirectory(), folderB)
           && sameIdentity (folderA, folderB);
}
