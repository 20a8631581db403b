/*
 * Writes an audio clip as one XML element, with its samples as a base-64 WAV, and reads it back.
 * The buffer pointer says whether the slot is filled: createXml returns nothing when it is null,
 * yet writes an element for a clip of zero samples. loadXml decodes before it drops the old clip
 * and sets the new buffer last.
 */
#include "AudioFileSlot.h"
#include "Base64Block.h"

namespace quillon
{

std::unique_ptr<juce::XmlElement> AudioFileSlot::createXml() const
{
    if (buffer == nullptr)
        return nullptr;

    auto xml = std::make_unique<juce::XmlElement> (name);
    xml->setAttribute ("FileName", fileName);
    xml->setAttribute ("LoopStart", loopStart);
    xml->setAttribute ("LoopEnd", loopEnd);
    xml->setAttribute ("Length", length);

    juce::MemoryBlock wav;
    {
        // This scope destroys the writer, which completes the WAV header and flushes the stream,
        // before wav is encoded below.
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::MemoryOutputStream (wav, false), sampleRate,
                                    (unsigned int) buffer->getNumChannels(), 32, {}, 0));

        if (writer != nullptr && buffer->getNumSamples() > 0)
            writer->writeFromAudioSampleBuffer (*buffer, 0, buffer->getNumSamples());
    }

    xml->setAttribute ("AudioBuffer", wav.toBase64Encoding());
    return xml;
}

void AudioFileSlot::loadXml (const juce::XmlElement& xml)
{
    juce::MemoryBlock wav;

    if (! xml.hasAttribute ("AudioBuffer") || ! decodeBase64Block (xml.getStringAttribute ("AudioBuffer"), wav))
        return;

    // From here on a failure leaves the slot empty.
    buffer.reset();

    juce::WavAudioFormat format;
    // The stream reads wav without copying it, so wav has to outlive the reader.
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (wav, false), true));

    // Zero channels or bits would make bytesPerFrame zero and the division below fail.
    if (reader == nullptr || reader->numChannels == 0 || reader->bitsPerSample == 0
        || reader->sampleRate > maxSampleRate)
        return;

    // The header's length is as much outside input as "Length": the bytes bound both.
    const auto bytesPerFrame = (juce::int64) reader->numChannels * (juce::int64) ((reader->bitsPerSample + 7) / 8);
    const auto framesHeld = juce::jmin (reader->lengthInSamples, (juce::int64) wav.getSize() / bytesPerFrame);
    const auto declared = (juce::int64) xml.getIntAttribute ("Length", 0);

    // If the header and bytes allow 1000 frames, a "Length" of 5000 gives 1000 and one of -1 gives
    // 0.
    length = (int) juce::jlimit ((juce::int64) 0, framesHeld, declared);
    fileName = xml.getStringAttribute ("FileName");
    loopStart = xml.getIntAttribute ("LoopStart", 0);
    loopEnd = xml.getIntAttribute ("LoopEnd", length - 1);
    sampleRate = reader->sampleRate;

    auto clip = std::make_unique<juce::AudioBuffer<float>> (2, length);
    clip->clear();

    // Both channels are requested; a mono file fills both.
    if (length > 0)
        reader->read (clip.get(), 0, length, 0, true, true);

    buffer = std::move (clip);
}

} // namespace quillon
