/*
 * Checks the parameters as the host sees them: their order and attributes, their values in both
 * directions, their texts, and the master bypass. The effect holds its own copy of each value
 * beside the processor's, so several tests read both. Parameters are addressed by position written
 * as text, "0" to "8", while the master bypass has a name for its ID. The bypass test compares an
 * instance sample by sample with a second processor that runs in bypass.
 */
#include "FakeHost.h"
#include "plugin/aax/ProcessorFactory.h"
#include "plugin/aax/ResultCodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>

using namespace aax_testing;

TEST (AaxParameters, ByPositionWithWholeNamesThenMasterBypass)
{
    Instance instance;
    ASSERT_EQ (instance.initResult, Result::success);

    // Mode and Bypass are two-step switches; the reserved parameters keep
    // their places but are not offered for automation.
    const struct { const char* id; const char* name; double defaultValue; bool isSwitch, automatable; } expected[] {
        { "0", "Input Gain", 0.5, false, true },
        { "1", "Mode", 0.0, true, true },
        { "2", "Total Harmonic Distortion", 0.0, false, true },
        { "3", "Make up Gain", 0.0, false, true },
        { "4", "Threshold", 0.0, false, true },
        { "5", "Bypass", 0.0, true, true },
        { "6", "Not used", 0.0, false, false },
        { "7", "Not used", 0.0, false, false },
        { "8", "Not used", 1.0, false, false },
    };

    const auto& parameters = instance.effect.getParameters();
    // The extra entry is the master bypass. A wrong size must end the test, because the loop
    // indexes by position.
    ASSERT_EQ (parameters.size(), std::size (expected) + 1);

    for (size_t i = 0; i < std::size (expected); ++i)
    {
        const auto& p = parameters[i];
        SCOPED_TRACE (p.id);
        EXPECT_EQ (p.id, expected[i].id);
        // The host asks for 31 and 4 characters; the name comes whole both times.
        EXPECT_EQ (p.name, expected[i].name);
        EXPECT_EQ (p.shortName, expected[i].name);
        // The processor's values are floats, so a small tolerance absorbs the widening to double.
        EXPECT_NEAR (p.defaultValue, expected[i].defaultValue, 1e-6);
        EXPECT_EQ (p.discrete, expected[i].isSwitch);
        EXPECT_EQ (p.automatable, expected[i].automatable);
        // A switch has two steps; the continuous parameters, reserved ones included, report 2048.
        EXPECT_EQ (p.numSteps, expected[i].isSwitch ? 2u : 2048u);
        EXPECT_EQ (p.category, juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE (p.orientationNormal);
    }

    const auto& bypass = parameters.back();
    EXPECT_EQ (bypass.id, "MasterBypassID");
    EXPECT_EQ (bypass.name, "Master Bypass");
    EXPECT_EQ (bypass.defaultValue, 0.0);
    EXPECT_TRUE (bypass.discrete);
    EXPECT_EQ (bypass.numSteps, 2u);
    EXPECT_TRUE (bypass.source->isBoolean());
}

TEST (AaxParameters, ValuesTravelBetweenHostAndProcessor)
{
    Instance instance;
    // Position 2 here is the parameter the host addresses as "2".
    auto& processorParameter = *instance.effect.getProcessor().getParameters()[2];

    // Host automation reaches the processor without an echo to the host.
    ASSERT_EQ (instance.effect.updateParameterNormalizedValue ("2", 0.25), Result::success);
    EXPECT_FLOAT_EQ (processorParameter.getValue(), 0.25f);
    EXPECT_TRUE (instance.host.values.empty());

    // NaN or infinity from the host leaves the value in force, in both copies.
    for (auto bad : { std::nan (""), HUGE_VAL, -HUGE_VAL })
    {
        // The call still reports success; the bad value is dropped without an error.
        EXPECT_EQ (instance.effect.updateParameterNormalizedValue ("2", bad), Result::success);
        EXPECT_FLOAT_EQ (processorParameter.getValue(), 0.25f) << bad;
        double held = 0.0;
        instance.effect.getParameterNormalizedValue ("2", held);
        EXPECT_DOUBLE_EQ (held, 0.25) << bad;
    }

    // An editor move reaches the host's copy, inside a gesture.
    processorParameter.beginChangeGesture();
    // 0.75 is exact in a float, so the host's double can be compared without tolerance.
    processorParameter.setValueNotifyingHost (0.75f);
    processorParameter.endChangeGesture();
    EXPECT_EQ (instance.host.gestures, (std::vector<std::string> { "touch 2", "release 2" }));
    EXPECT_DOUBLE_EQ (instance.host.values.at ("2"), 0.75);
    double value = 0.0;
    EXPECT_EQ (instance.effect.getParameterNormalizedValue ("2", value), Result::success);
    EXPECT_DOUBLE_EQ (value, 0.75);

    // "9" is one past the last position. The master bypass sits there in the list but answers only
    // to its own ID.
    EXPECT_EQ (instance.effect.updateParameterNormalizedValue ("9", 0.5), Result::invalidParameterId);
    EXPECT_EQ (instance.effect.updateParameterNormalizedValue ("input", 0.5), Result::invalidParameterId);
}

// The host asks for texts of values other than the one in force (automation
// lanes, hovering) and reads typed texts back through the parameters.
TEST (AaxParameters, TextsOfAnyValueAndTypedValues)
{
    Instance instance;

    // Input gain spans 48 dB from -24, so 0.75 gives -24 + 36 = +12 dB. The threshold runs
    // downwards from 0, so 0.75 gives -18 dB.
    const struct { const char* id; double value; const char* text; } shown[] {
        { "0", 0.0, "-24.00 dB" }, { "0", 0.75, "+12.00 dB" },
        { "1", 1.0, "Limit" }, { "1", 0.0, "Compress" },
        { "2", 0.25, "25.0%" },
        { "3", 0.25, "+6.00 dB" },
        { "4", 0.0, "+0.00 dB" }, { "4", 0.75, "-18.00 dB" },
        { "5", 1.0, "On" }, { "5", 0.0, "Off" },
        { "8", 0.5, "50.0%" },
    };

    for (const auto& c : shown)
    {
        // Holds a value far from the one asked about, 0.9 for 0.25 and 0.1 for 0.75, so a text
        // made from the held value would be wrong.
        const auto elsewhere = c.value < 0.5 ? 0.9 : 0.1;
        instance.effect.updateParameterNormalizedValue (c.id, elsewhere);
        std::string text;
        ASSERT_EQ (instance.effect.getParameterText (c.id, c.value, text), Result::success);
        EXPECT_EQ (text, c.text) << c.id << " at " << c.value;
        double held = 0.0;
        instance.effect.getParameterNormalizedValue (c.id, held);
        // Asking for a text must not move the parameter. Even for a switch the effect's copy keeps
        // 0.9 or 0.1 instead of snapping to a step.
        EXPECT_DOUBLE_EQ (held, elsewhere) << c.id;
    }

    // The reverse of the table above: -12 dB of input gain is 12 / 48 = 0.25. The unit may be
    // missing or joined on, -30 dB is limited to the end of the threshold's range, and the Mode
    // switch takes "On" as well as its own words.
    const struct { const char* id; const char* typed; double value; } typed[] {
        { "0", "-12", 0.25 }, { "0", "-12.0dB", 0.25 },
        { "4", "-18 dB", 0.75 }, { "4", "-30", 1.0 },
        { "2", "50%", 0.5 },
        { "1", "On", 1.0 }, { "1", "Limit", 1.0 }, { "1", "compress", 0.0 }, { "5", "0", 0.0 },
        { "3", "nonsense", 0.9 },   // no number: the value in force
    };

    // Sets the value that the "nonsense" row must fall back to.
    instance.effect.updateParameterNormalizedValue ("3", 0.9);

    for (const auto& c : typed)
    {
        // -1 lies outside the normalised range, so a result that was not written shows up.
        double value = -1.0;
        ASSERT_EQ (instance.effect.getParameterValueForText (c.id, c.typed, value), Result::success);
        EXPECT_NEAR (value, c.value, 1e-6) << c.id << " '" << c.typed << "'";
    }

    std::string text;
    double value = 0.0;
    EXPECT_EQ (instance.effect.getParameterText ("9", 0.5, text), Result::invalidParameterId);
    EXPECT_EQ (instance.effect.getParameterValueForText ("input", "0", value), Result::invalidParameterId);
}

// While "Master Bypass" is on, the processor's own bypassed processing runs;
// the product's "Bypass" parameter is untouched by it.
TEST (AaxParameters, MasterBypassRoutesToTheProcessorsBypass)
{
    // Four blocks make 2048 samples, well past the 485 samples of latency expected at 48 kHz.
    constexpr int blockSize = 512, numBlocks = 4;
    Instance instance;
    instance.effect.updateParameterNormalizedValue ("0", 1.0); // +24 dB input gain: processing is obvious

    // The reference is prepared with the same rate and block size as the instance, so the two
    // bypassed outputs can match exactly.
    auto reference = createProcessor();
    reference->setRateAndBufferSizeDetails (48000.0, EffectParameters::maxBlockSize);
    reference->prepareToPlay (48000.0, EffectParameters::maxBlockSize);

    // Feeds the same noise to both processors and tells whether the outputs match in all blocks.
    // The reference always runs bypassed, so only the instance's routing decides the answer.
    auto run = [&]
    {
        // The fixed seed gives both runs identical input.
        juce::Random random (7);
        bool allSame = true;
        juce::MidiBuffer midi;

        for (int b = 0; b < numBlocks; ++b)
        {
            juce::AudioBuffer<float> block (2, blockSize);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (ch, i, 0.1f * (random.nextFloat() * 2.0f - 1.0f));

            // Copied before either call, because both process their buffer in place.
            juce::AudioBuffer<float> expected (block);
            reference->processBlockBypassed (expected, midi);
            instance.effect.process (block.getArrayOfWritePointers(), 2, blockSize);

            // memcmp asks for identical bits, so even a rounding difference counts as processing.
            for (int ch = 0; ch < 2; ++ch)
                allSame = allSame && std::memcmp (block.getReadPointer (ch), expected.getReadPointer (ch), sizeof (float) * blockSize) == 0;
        }

        return allSame;
    };

    ASSERT_EQ (instance.effect.updateParameterNormalizedValue ("MasterBypassID", 1.0), Result::success);
    EXPECT_TRUE (run());
    // Position 5 is the product's "Bypass", which has to stay off.
    EXPECT_EQ (instance.effect.getProcessor().getParameters()[5]->getValue(), 0.0f);

    instance.effect.updateParameterNormalizedValue ("MasterBypassID", 0.0);
    // With the master bypass off, the +24 dB of input gain must make the output differ from the
    // reference.
    EXPECT_FALSE (run());
}
