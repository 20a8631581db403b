#pragma once

#include "framework/UserFolders.h"

namespace testing_support
{

/** A fresh, empty per-user root for the lifetime of the object; the previous
    root comes back afterwards. Nothing a test does reaches ~/.config. */
struct ScopedUserRoot
{
    ScopedUserRoot()
        : previous (quillon::UserFolders::getRoot()),
          root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("kt40-user-", "", false))
    {
        root.createDirectory();
        quillon::UserFolders::setRoot (root);
    }

    ~ScopedUserRoot()
    {
        quillon::UserFolders::setRoot (previous);
        root.deleteRecursively();
    }

    juce::File productFolder() const { return root.getChildFile ("Quillon Audio/KT40Compressor"); }
    juce::File presetsFolder() const { return productFolder().getChildFile ("Presets"); }

    juce::File previous, root;
};

} // namespace testing_support
