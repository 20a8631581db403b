#include "tests/ScopedUserRoot.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    // Every processor the tests build reads and writes its per-user files here.
    testing_support::ScopedUserRoot userRoot;
    return RUN_ALL_TESTS();
}
