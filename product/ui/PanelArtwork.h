#pragma once

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

/**
    The panel's embedded pictures, decoded once on background threads as soon
    as the first holder exists, and kept while any holder remains. Share it
    through juce::SharedResourcePointer: the plug-in creates one with the
    processor, so that an editor opened later finds every picture decoded and
    neither the message thread nor the audio thread ever decodes one.
*/
class PanelArtwork
{
public:
    PanelArtwork();
    ~PanelArtwork();

    /** The picture of an embedded resource ("panelBackground_png"), waiting
        while it is still being decoded; empty for an unknown name. Any thread
        but the audio thread. */
    juce::Image get (const char* resourceName);

    /** Waits until every picture is decoded. */
    void waitUntilDecoded();

    bool isDecoded() const noexcept { return numDecoded.load() == (int) pictures.size(); }

private:
    void decodeRemaining();

    struct Picture
    {
        const char* name = nullptr;
        const void* data = nullptr;
        int size = 0;
        juce::Image image;
        bool done = false;
    };

    std::vector<Picture> pictures;
    std::mutex mutex;
    std::condition_variable pictureDone;
    std::atomic<int> nextToDecode { 0 }, numDecoded { 0 };
    std::atomic<bool> stopping { false };
    std::vector<std::thread> workers;

    JUCE_DECLARE_NON_COPYABLE (PanelArtwork)
};
