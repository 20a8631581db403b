#include "FileIdentity.h"

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <sys/stat.h>
#endif

namespace
{
    // A file's identity: its device and inode, or on Windows its volume and file index
    // (Windows' stat gives every file inode 0).
    struct Identity
    {
        unsigned long long device = 0, index = 0;
        bool operator== (const Identity& o) const { return device == o.device && index == o.index; }
    };

    bool identify (const juce::File& f, Identity& identity)
    {
       #if JUCE_WINDOWS
        // Backup semantics open folders too; sharing everything disturbs no one.
        const auto handle = CreateFileW (f.getFullPathName().toWideCharPointer(), 0,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return false;

        BY_HANDLE_FILE_INFORMATION info {};
        const auto known = GetFileInformationByHandle (handle, &info) != 0;
        CloseHandle (handle);
        identity = { info.dwVolumeSerialNumber, ((unsigned long long) info.nFileIndexHigh << 32) | info.nFileIndexLow };
        return known;
       #else
        struct stat info {};
        if (::stat (f.getFullPathName().toRawUTF8(), &info) != 0)
            return false;
        identity = { (unsigned long long) info.st_dev, (unsigned long long) info.st_ino };
        return true;
       #endif
    }
}

bool namesSameFile (const juce::File& a, const juce::File& b)
{
    Identity identityA, identityB;
    const auto existsA = identify (a, identityA), existsB = identify (b, identityB);

    if (existsA || existsB)
        return existsA && existsB && identityA == identityB;

    Identity folderA, folderB;
    return a.getFileName() == b.getFileName()
           && identify (a.getParentDirectory(), folderA) && identify (b.getParentDirectory(), folderB)
           && folderA == folderB;
}
