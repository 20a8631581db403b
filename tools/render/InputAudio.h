#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** An input file opened for the renderer and the snapshot tool, or why not. */
struct InputAudio
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    /** One line naming the cause; empty when reader is set. */
    juce::String error;
    /** One line about a file read differently from what its header says; may be set with a reader. */
    juce::String warning;
};

/**
    Opens a WAV, RF64, AIFF, AIFF-C, FLAC or Ogg Vorbis file, chosen by its
    content whatever its name, and checks it: mono or stereo, a rate the
    plug-in runs at, and (for FLAC and Ogg Vorbis, decoded once) no damage.
    A file that stops before its announced end is refused unless
    acceptCutOff, and then reads only the frames it holds. An MP3 file, an
    Ogg codec other than Vorbis and a chained Ogg stream are refused by name.
    The reader's reads fail once the file has changed since it was opened.
    Messages and the warning name the file as shownName.
*/
InputAudio openInputAudio (const juce::File&, const juce::String& shownName, bool acceptCutOff);

/** The lowest and highest sample rates an input may have. */
constexpr double lowestInputRate = 1000.0, highestInputRate = 768000.0;
