/*
 * Drives LevelMeter by hand: samples are pushed in, deliverLevels is called directly instead of
 * waiting for a message loop, and a listener records what arrives. Pushing only prepares a pair of
 * peaks, and nothing reaches a listener before the next delivery. The tests cover when a block is
 * handed over, how peaks fall, the order of listeners, the channel counts accepted and the
 * processor's own two meters. Listeners are removed while both they and the meter still exist.
 */
#include "ProcessorHarness.h"

#include "framework/LevelMeter.h"

#include <gtest/gtest.h>

using quillon::LevelMeter;

namespace
{
    struct Recorder : LevelMeter::Listener
    {
        std::vector<std::pair<float, float>> levels;
        void levelsChanged (float left, float right) override { levels.emplace_back (left, right); }
    };

    // Constant signals, so the peak of a block is simply the absolute value pushed.
    void push (LevelMeter& meter, int numSamples, float left, float right)
    {
        std::vector<float> l ((size_t) numSamples, left), r ((size_t) numSamples, right);
        meter.pushSamples (l.data(), r.data(), numSamples);
    }
}

// A pending block is never replaced. The 601 samples after the first block complete two more, at
// their 257th and 513th sample, but both are lost because nothing was delivered in between, so the
// 0.9 never shows.
TEST (LevelMeter, HandsOverABlockWhenThe257thSampleArrivesAndDropsUnconsumedOnes)
{
    LevelMeter meter ("m");
    Recorder recorder;
    meter.addListener (&recorder);

    push (meter, 256, 0.5f, -0.25f);
    meter.deliverLevels();
    EXPECT_TRUE (recorder.levels.empty()) << "a full block waits for the next sample";

    push (meter, 1, 0.1f, 0.1f);
    push (meter, 600, 0.9f, 0.9f); // completes two more blocks while the first is unconsumed
    meter.deliverLevels();
    ASSERT_EQ (recorder.levels.size(), 1u);
    EXPECT_FLOAT_EQ (recorder.levels[0].first, 0.5f);
    EXPECT_FLOAT_EQ (recorder.levels[0].second, 0.25f);

    meter.deliverLevels();
    EXPECT_EQ (recorder.levels.size(), 1u) << "nothing new was handed over";
    meter.removeListener (&recorder);
}

TEST (LevelMeter, PeaksRiseAtOnceAndFallWithA20msRelease)
{
    LevelMeter meter ("m");
    Recorder recorder;
    meter.addListener (&recorder);

    push (meter, 256, 1.0f, 0.5f);
    // This zero hands over the first block and is itself the first sample of the second. Of the
    // next 256, 255 fill that block and the last one hands it over.
    push (meter, 1, 0.0f, 0.0f);
    meter.deliverLevels();
    push (meter, 256, 0.0f, 0.0f);
    meter.deliverLevels();

    // About 0.1246, the share of the old peak left after one silent block: 1.0 falls to 0.1246 and
    // 0.5 to 0.0623.
    const auto release = std::exp (std::log (0.368) / (24.0 * 20.0 * 0.001));
    ASSERT_EQ (recorder.levels.size(), 2u);
    EXPECT_FLOAT_EQ (recorder.levels[0].first, 1.0f);
    EXPECT_FLOAT_EQ (recorder.levels[0].second, 0.5f);
    EXPECT_NEAR (recorder.levels[1].first, release, 1.0e-6);
    EXPECT_NEAR (recorder.levels[1].second, 0.5 * release, 1.0e-6);
    meter.removeListener (&recorder);
}

TEST (LevelMeter, ListenersHearLastAddedFirstAndMayLeaveDuringTheCall)
{
    struct Named : LevelMeter::Listener
    {
        Named (juce::StringArray& log, juce::String n, LevelMeter& m) : calls (log), name (std::move (n)), meter (m) {}
        void levelsChanged (float, float) override
        {
            calls.add (name);
            if (leaveWhenCalled != nullptr)
                meter.removeListener (leaveWhenCalled);
        }
        juce::StringArray& calls;
        juce::String name;
        LevelMeter& meter;
        LevelMeter::Listener* leaveWhenCalled = nullptr;
    };

    LevelMeter meter ("m");
    juce::StringArray calls;
    Named a (calls, "a", meter), b (calls, "b", meter), c (calls, "c", meter);
    meter.addListener (&a);
    meter.addListener (&b);
    meter.addListener (&c);
    // c was added last and is called first, so b is gone before its turn. a must still be reached
    // although the list shrank during the walk.
    c.leaveWhenCalled = &b;

    push (meter, 257, 0.5f, 0.5f);
    meter.deliverLevels();
    EXPECT_EQ (calls.joinIntoString (""), "ca");
    meter.removeListener (&a);
    meter.removeListener (&c);
}

TEST (LevelMeter, OneChannelFeedsBothSidesAndOtherCountsAreIgnored)
{
    LevelMeter meter ("m");
    Recorder recorder;
    meter.addListener (&recorder);

    // 300 samples would be enough to hand over a block, so the empty result shows that the buffer
    // was not counted at all.
    juce::AudioBuffer<float> three (3, 300);
    three.clear();
    three.setSample (0, 5, 1.0f);
    meter.pushBuffer (three);
    meter.deliverLevels();
    EXPECT_TRUE (recorder.levels.empty());

    juce::AudioBuffer<float> mono (1, 257);
    mono.clear();
    mono.setSample (0, 9, -0.75f);
    meter.pushBuffer (mono);
    meter.deliverLevels();
    ASSERT_EQ (recorder.levels.size(), 1u);
    EXPECT_FLOAT_EQ (recorder.levels[0].first, 0.75f);
    EXPECT_FLOAT_EQ (recorder.levels[0].second, 0.75f);
    meter.removeListener (&recorder);
}

namespace
{
    // Claims an open editor without creating a window.
    struct ProcessorWithEditor : KT40AudioProcessor
    {
        bool isEditorOpen() const override { return true; }
    };
}

TEST (LevelMeter, ProcessorFeedsTheMetersOnlyWhileAnEditorIsOpen)
{
    testing_support::Harness closed;
    testing_support::Harness open;
    open.processor = std::make_unique<ProcessorWithEditor>();
    // The processor was swapped after the harness was built, so the new one has to be prepared
    // here.
    open.prepare (48000.0);

    const auto in = testing_support::noise (4096, 0.5f);
    juce::AudioBuffer<float> outputs[2];
    int heard[2] {};

    for (int i = 0; i < 2; ++i)
    {
        auto& h = i == 0 ? closed : open;
        Recorder input, output;
        auto* inputMeter = h.processor->state.findMeter ("InputMeter");
        auto* outputMeter = h.processor->state.findMeter ("OutputMeter");
        ASSERT_NE (inputMeter, nullptr);
        ASSERT_NE (outputMeter, nullptr);
        inputMeter->addListener (&input);
        outputMeter->addListener (&output);

        outputs[i] = h.process (in, 512);
        inputMeter->deliverLevels();
        outputMeter->deliverLevels();
        heard[i] = (int) (input.levels.size() + output.levels.size());

        // The recorders end with this pass of the loop while the meters live on in the processor.
        inputMeter->removeListener (&input);
        outputMeter->removeListener (&output);
    }

    EXPECT_EQ (heard[0], 0);
    // One delivery from each of the two meters: nothing is consumed during process, so later
    // blocks are dropped.
    EXPECT_EQ (heard[1], 2);
    // Metering must leave the audio untouched.
    EXPECT_TRUE (testing_support::bitIdentical (outputs[0], outputs[1]));
    EXPECT_EQ (closed.processor->state.findMeter ("NoSuchMeter"), nullptr);
}
