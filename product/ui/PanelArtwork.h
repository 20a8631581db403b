#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

/**
    The panel's embedded pictures, decoded on two background threads from the
    moment the first holder exists, and kept while any holder remains. Share it
    through juce::SharedResourcePointer: an editor holds it, and so does the
    processor once it has made one, so that later editors find every picture
    decoded. Nothing decodes before an editor is wanted, and neither the
    message thread nor the audio thread ever decodes or waits for a picture.

    Only the binaries that draw the panel embed the pictures: they register
    them (PanelPictures.cpp). In the others the panel has none.
*/
class PanelArtwork
{
public:
    /** What a binary embeds: the pictures' names ("panelBackground_png"), a
        lookup of their bytes, and pictures that are byte for byte another one,
        embedded once under the other's name ({ name, embedded name }). */
    struct Embedded
    {
        const char* const* names = nullptr;
        int numNames = 0;
        const char* (*getNamedResource) (const char* name, int& size) = nullptr;
        const char* const (*aliases)[2] = nullptr;
        int numAliases = 0;
    };

    /** At load time, by the binaries that draw the panel. */
    static void registerEmbedded (const Embedded&) noexcept;

    /** The embedded PNG bytes of a picture, under any of its names; null if there is none. */
    static const void* findEmbedded (const char* name, int& size) noexcept;

    PanelArtwork();
    ~PanelArtwork();

    /** The picture ("panelBackground_png") if it is decoded; an empty image
        while it is still being decoded, or for an unknown name. Never waits;
        any thread but the audio thread. */
    juce::Image getIfDecoded (const char* name);

    /** Until every picture is decoded, the updater is triggered each time one
        is. Ask before looking at the pictures, so that none is missed, and stop
        before the updater is deleted. */
    void notifyWhileDecoding (juce::AsyncUpdater&);
    void stopNotifying (juce::AsyncUpdater&);

    /** Waits until every picture is decoded: for tools and tests that paint the whole panel. */
    void waitUntilDecoded();

    bool isDecoded() const noexcept { return numDecoded.load() == (int) pictures.size(); }

private:
    void decodeRemaining();

    struct Picture
    {
        std::vector<const char*> names;
        const void* data = nullptr;
        int size = 0;
        juce::Image image;
        bool done = false;
    };

    std::vector<Picture> pictures;
    std::mutex mutex;
    std::condition_variable pictureDone;
    std::vector<juce::AsyncUpdater*> waiting;
    std::atomic<int> nextToDecode { 0 }, numDecoded { 0 };
    std::atomic<bool> stopping { false };
    std::vector<std::thread> workers;

    JUCE_DECLARE_NON_COPYABLE (PanelArtwork)
};
