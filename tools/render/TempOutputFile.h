#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

/**
    A hidden sibling of an output file that replaces it only on commit, so a
    failed render never leaves a partial file: it is removed when this object
    goes, and on any signal that would end the process once
    removeTempOutputsOnSignals() has run.

    The target is checked on construction (see error()). A symbolic link is
    written through: the hidden file goes beside the file it names, which the
    link keeps naming. An existing target keeps its permission bits (and its
    owner where the system lets us). On POSIX the folder is held open, so the
    hidden file is found again even when the folder is renamed or its path
    is longer than the system's path limit.
*/
class TempOutputFile
{
public:
    explicit TempOutputFile (const juce::File& target);
    JUCE_DECLARE_NON_COPYABLE (TempOutputFile)
    ~TempOutputFile();

    /** A new, empty stream into the hidden file, or nothing (see error()). */
    std::unique_ptr<juce::OutputStream> createStream();
    /** Renames the hidden file over the target. */
    bool commit();

    /** Why the target cannot be written ("no such folder", "it is a folder") or why
        creating, writing or committing failed ("no space left on device"); empty while all is well. */
    juce::String error() const;

    /** The hidden file, to read back what was written. */
    juce::File file() const;
    /** The file that commit() replaces: the target, or the file its links lead to. */
    const juce::File& destination() const noexcept { return target; }

private:
    void prepare();

    juce::File target;
    juce::String problem;
    int errorNumber = 0;
    int slot = -1;
    bool committed = false;
   #if JUCE_WINDOWS
    juce::File temp;
   #else
    int folder = -1;
    std::string targetName, partName;
    bool keepsOwnerAndMode = false;
    unsigned ownerId = 0, groupId = 0, mode = 0;
   #endif
};

/** The hidden file's name for a target name: "." NAME ".part-" and the 16 hex digits of
    random, with NAME cut (at a character's end) so the whole takes at most nameMax bytes. */
std::string partFileName (const std::string& targetName, size_t nameMax, juce::uint64 random);

/** Installs handlers that remove pending hidden files on every signal whose default
    ends the process (those ignored at start stay ignored), then end it by the same
    signal. A file-size limit the process itself hits becomes a write error instead. */
void removeTempOutputsOnSignals();
