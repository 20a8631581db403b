#include "product/ui/PanelArtwork.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;

    // JUCE ignores X errors only in an application of its own, and its window
    // code expects that: Xvfb has no window manager, so some atoms are missing.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    // Every editor here finds the pictures decoded, as a host's later editors do.
    juce::SharedResourcePointer<PanelArtwork> pictures;
    pictures->waitUntilDecoded();

    return RUN_ALL_TESTS();
}
