#include "PanelArtwork.h"

#include <ArtworkData.h>

#include <algorithm>
#include <cstring>

PanelArtwork::PanelArtwork()
{
    for (int i = 0; i < ArtworkData::namedResourceListSize; ++i)
    {
        int size = 0;
        const auto* name = ArtworkData::namedResourceList[i];
        if (const auto* data = ArtworkData::getNamedResource (name, size))
        {
            Picture picture;
            picture.name = name;
            picture.data = data;
            picture.size = size;
            pictures.push_back (picture);
        }
    }

    // Largest first, so two workers finish at about the same time.
    std::stable_sort (pictures.begin(), pictures.end(), [] (auto& a, auto& b) { return a.size > b.size; });

    for (int i = 0; i < 2; ++i)
        workers.emplace_back ([this] { decodeRemaining(); });
}

PanelArtwork::~PanelArtwork()
{
    // A processor that is gone at once (a host's scan) waits for one picture at most.
    stopping = true;
    for (auto& w : workers)
        w.join();
}

void PanelArtwork::decodeRemaining()
{
    for (;;)
    {
        const auto index = nextToDecode++;
        if (index >= (int) pictures.size() || stopping)
            return;

        auto& picture = pictures[(size_t) index];
        auto image = juce::ImageFileFormat::loadFrom (picture.data, (size_t) picture.size);

        {
            const std::lock_guard<std::mutex> lock (mutex);
            picture.image = image;
            picture.done = true;
            ++numDecoded;
        }
        pictureDone.notify_all();
    }
}

juce::Image PanelArtwork::get (const char* resourceName)
{
    for (auto& picture : pictures)
    {
        if (std::strcmp (picture.name, resourceName) == 0)
        {
            std::unique_lock<std::mutex> lock (mutex);
            pictureDone.wait (lock, [&] { return picture.done; });
            return picture.image;
        }
    }

    return {};
}

void PanelArtwork::waitUntilDecoded()
{
    std::unique_lock<std::mutex> lock (mutex);
    pictureDone.wait (lock, [this] { return isDecoded(); });
}
