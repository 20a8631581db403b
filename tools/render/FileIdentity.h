#pragma once

#include <juce_core/juce_core.h>

/**
    Whether two paths name the same file whatever their spelling (links,
    "./", "../"): the same device and inode where the file exists, or else
    the same folder and name.
*/
bool namesSameFile (const juce::File& a, const juce::File& b);

/** What changes when a file is replaced or written: its identity, size and times. */
struct FileState
{
    unsigned long long device = 0, index = 0;
    juce::int64 size = 0, modifiedNs = 0, changedNs = 0;

    bool operator== (const FileState& o) const
    {
        return device == o.device && index == o.index && size == o.size && modifiedNs == o.modifiedNs && changedNs == o.changedNs;
    }
    bool operator!= (const FileState& o) const { return ! operator== (o); }
};

/** The file's state now; false when it cannot be found. */
bool readFileState (const juce::File&, FileState&);
