#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/**
    A hidden sibling of an output file that replaces it only on commit, so a
    failed render never leaves a partial file: it is removed when this object
    goes, and on SIGINT, SIGTERM or SIGHUP once removeTempOutputsOnSignals()
    has run.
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

    /** Why creating, writing or committing failed, e.g. "no space left on device"; empty while all is well. */
    juce::String error() const;

    const juce::File& file() const noexcept { return temp; }

private:
    juce::File target, temp;
    int slot = -1;
    int errorNumber = 0;
};

/** Installs the handlers that remove pending hidden files on SIGINT, SIGTERM
    and SIGHUP, and makes a file-size limit a write error instead of a kill. */
void removeTempOutputsOnSignals();
