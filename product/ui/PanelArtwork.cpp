#include "PanelArtwork.h"

#include <algorithm>
#include <cstring>

namespace
{
// Constant-initialised, so a binary's registration at load time finds it ready.
PanelArtwork::Embedded registered;

// The background and the buttons decode in milliseconds; the knob strips take most of the time.
constexpr int quickToDecode = 256 * 1024;
} // namespace

void PanelArtwork::registerEmbedded (const Embedded& embedded) noexcept
{
    registered = embedded;
}

const void* PanelArtwork::findEmbedded (const char* name, int& size) noexcept
{
    size = 0;
    if (registered.getNamedResource == nullptr || name == nullptr)
        return nullptr;

    for (int i = 0; i < registered.numAliases; ++i)
        if (std::strcmp (registered.aliases[i][0], name) == 0)
            name = registered.aliases[i][1];

    return registered.getNamedResource (name, size);
}

PanelArtwork::PanelArtwork()
{
    auto add = [this] (const char* name)
    {
        int size = 0;
        const auto* data = findEmbedded (name, size);
        if (data == nullptr)
            return;

        // Names of the same bytes share one picture, decoded once.
        for (auto& picture : pictures)
        {
            if (picture.data == data)
            {
                picture.names.push_back (name);
                return;
            }
        }

        Picture picture;
        picture.names.push_back (name);
        picture.data = data;
        picture.size = size;
        pictures.push_back (std::move (picture));
    };

    for (int i = 0; i < registered.numNames; ++i)
        add (registered.names[i]);
    for (int i = 0; i < registered.numAliases; ++i)
        add (registered.aliases[i][0]);

    // The quick ones first, so the panel shows its face at once; then the
    // strips, largest first, so the two workers finish at about the same time.
    std::stable_sort (pictures.begin(), pictures.end(), [] (const Picture& a, const Picture& b)
    {
        const auto quickA = a.size < quickToDecode, quickB = b.size < quickToDecode;
        if (quickA != quickB)
            return quickA;
        return ! quickA && a.size > b.size;
    });

    for (int i = 0; i < 2; ++i)
        workers.emplace_back ([this] { decodeRemaining(); });
}

PanelArtwork::~PanelArtwork()
{
    // A holder that is gone at once (an editor closed at once) waits for one picture at most.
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

            for (auto* updater : waiting)
                updater->triggerAsyncUpdate();
            if (isDecoded())
                waiting.clear();
        }
        pictureDone.notify_all();
    }
}

juce::Image PanelArtwork::getIfDecoded (const char* name)
{
    for (auto& picture : pictures)
    {
        for (const auto* n : picture.names)
        {
            if (std::strcmp (n, name) == 0)
            {
                const std::lock_guard<std::mutex> lock (mutex);
                return picture.done ? picture.image : juce::Image();
            }
        }
    }

    return {};
}

void PanelArtwork::notifyWhileDecoding (juce::AsyncUpdater& updater)
{
    const std::lock_guard<std::mutex> lock (mutex);
    if (! isDecoded())
        waiting.push_back (&updater);
}

void PanelArtwork::stopNotifying (juce::AsyncUpdater& updater)
{
    const std::lock_guard<std::mutex> lock (mutex);
    waiting.erase (std::remove (waiting.begin(), waiting.end(), &updater), waiting.end());
}

void PanelArtwork::waitUntilDecoded()
{
    std::unique_lock<std::mutex> lock (mutex);
    pictureDone.wait (lock, [this] { return isDecoded(); });
}
