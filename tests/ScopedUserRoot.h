#pragma once

#include "framework/UserFolders.h"

#include <cstdlib>
#include <unistd.h>

namespace testing_support
{

/** A new folder in the temporary directory that no other process can take:
    mkdtemp creates it atomically, and the name carries this process's ID. */
inline juce::File createUniqueTempFolder (const juce::String& prefix)
{
    const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto pattern = base.getChildFile (prefix + juce::String ((int) ::getpid()) + "-XXXXXX")
                       .getFullPathName().toStdString();

    if (::mkdtemp (pattern.data()) == nullptr)
        return {};

    return juce::File (pattern);
}

/** A fresh, empty per-user root for the lifetime of the object; the previous
    root comes back afterwards. Nothing a test does reaches ~/.config. */
struct ScopedUserRoot
{
    ScopedUserRoot()
        : previous (quillon::UserFolders::getRoot()),
          root (createUniqueTempFolder ("kt40-user-"))
    {
        jassert (root.isDirectory());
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
