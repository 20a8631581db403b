#include "FileIdentity.h"

#include <sys/stat.h>

namespace
{
    bool identify (const juce::File& f, struct stat& info)
    {
        return ::stat (f.getFullPathName().toRawUTF8(), &info) == 0;
    }

    bool sameInode (const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }
}

bool namesSameFile (const juce::File& a, const juce::File& b)
{
    struct stat infoA {}, infoB {};
    const auto existsA = identify (a, infoA), existsB = identify (b, infoB);

    if (existsA || existsB)
        return existsA && existsB && sameInode (infoA, infoB);

    struct stat folderA {}, folderB {};
    return a.getFileName() == b.getFileName()
           && identify (a.getParentDirectory(), folderA) && identify (b.getParentDirectory(), folderB)
           && sameInode (folderA, folderB);
}
