/*
 * Sends FLAC and Ogg Vorbis files to their checkers by the reader's format name, so a misleading
 * file extension does not matter.
 */
#include "InputDamage.h"
#include "FlacCheck.h"
#include "OggVorbisCheck.h"

juce::String findInputDamage (const juce::AudioFormatReader& reader, const juce::File& file)
{
    const auto format = reader.getFormatName();
    if (format == juce::FlacAudioFormat().getFormatName())
        return findFlacDamage (file);
    if (format == juce::OggVorbisAudioFormat().getFormatName())
        return findOggVorbisDamage (file);
    return {};
}
