/*
 * Checks how parameters turn a normalised value into display text, turn typed text back into a
 * normalised value, and store what a host sets. The first tests build loose parameters through
 * small factories, so that range and flags can be picked per case; later ones create a Harness and
 * walk the parameters of a whole processor. Stored values are normalised, while getRealValue and
 * the value callbacks use the parameter's own range, so the expected numbers follow from that
 * mapping. Asking for text must not disturb the stored value, which is why several tests set a
 * value first and compare it afterwards.
 */
#include "ProcessorHarness.h"

#include "framework/ParameterKinds.h"

#include <gtest/gtest.h>

using namespace quillon;
using testing_support::Harness;

namespace
{
    // The default equals start, so the parameter begins at normalised 0. With inverted set, the
    // text runs against the stored value: over -24 to 0, normalised 0 reads +0.00 dB and 1 reads
    // -24.00 dB.
    std::unique_ptr<ZezAudioParameter> makeDb (float start, float end, bool inverted = false)
    {
        auto p = std::make_unique<DecibelsParameter> ("p", "P", start, start, end);
        p->displayInverted = inverted;
        return p;
    }

    // The text is the share of the range and not the real value: with an end of 0.5, normalised 1
    // is really 0.5 but reads 100.0%.
    std::unique_ptr<ZezAudioParameter> makePercent (float end)
    {
        return std::make_unique<PercentParameter> ("p", "P", 0.0f, 0.0f, end);
    }

    std::unique_ptr<ZezAudioParameter> makeOnOff()
    {
        return std::make_unique<OnOffParameter> ("p", "P");
    }

    // The first name belongs to 0 and the second to values above it, so 0.3 already reads Limit.
    std::unique_ptr<ZezAudioParameter> makeNamedSwitch()
    {
        return std::make_unique<OnOffParameter> ("p", "P", "Compress", "Limit");
    }
}

TEST (ParameterText, KindsDescribeTheValueAskedFor)
{
    // Holds a maker instead of a finished parameter, so that each check can start from one that no
    // earlier setValue has touched.
    struct Case { std::function<std::unique_ptr<ZezAudioParameter>()> make; float normalised; const char* text; };

    // Out-of-range input is clamped (1.5 reads as the top) and NaN reads as the bottom of the
    // range. The -12.10 dB row works backwards from the text: (24 - 12.1) / 48 is about 0.248. A
    // bottom of -100 dB is shown as -INF, while one of -45 dB keeps its number.
    const Case cases[] = {
        { [] { return makeDb (-24, 24); },        0.5f,    "+0.00 dB" },
        { [] { return makeDb (-24, 24); },        0.0f,    "-24.00 dB" },
        { [] { return makeDb (-24, 24); },        1.0f,    "+24.00 dB" },
        { [] { return makeDb (-24, 24); },        (24.0f - 12.1f) / 48.0f, "-12.10 dB" },
        { [] { return makeDb (-24, 24); },        1.5f,    "+24.00 dB" },
        { [] { return makeDb (-24, 24); },        std::nanf (""), "-24.00 dB" },
        { [] { return makeDb (-24, 0, true); },   0.0f,    "+0.00 dB" },
        { [] { return makeDb (-24, 0, true); },   1.0f,    "-24.00 dB" },
        { [] { return makeDb (-24, 0, true); },   0.5f,    "-12.00 dB" },
        { [] { return makeDb (-100, 0); },        0.0f,    "-INF dB" },
        { [] { return makeDb (-45, 0); },         0.0f,    "-45.00 dB" },
        { [] { return makePercent (0.5f); },      1.0f,    "100.0%" },
        { [] { return makePercent (0.5f); },      0.25f,   "25.0%" },
        { [] { return makePercent (0.5f); },      std::nanf (""), "0.0%" },
        { [] { return makeOnOff(); },             0.3f,    "On" },
        { [] { return makeOnOff(); },             1.0f,    "On" },
        { [] { return makeOnOff(); },             0.0f,    "Off" },
        { [] { return makeOnOff(); },             std::nanf (""), "Off" },
        { [] { return makeNamedSwitch(); },       0.0f,    "Compress" },
        { [] { return makeNamedSwitch(); },       0.3f,    "Limit" },
        { [] { return makeNamedSwitch(); },       1.0f,    "Limit" },
        { [] { return makeNamedSwitch(); },       std::nanf (""), "Compress" },
        { [] { return std::make_unique<ZezAudioParameter> ("p", "P", 0.0f, 0.0f, 10.0f); }, 0.5f, "5.00" },
    };

    for (const auto& c : cases)
    {
        // Asked while the parameter holds another value, which must neither show nor change.
        for (auto current : { 0.0f, 0.8f })
        {
            auto p = c.make();
            p->setValue (current);
            // The length limit of 3 is shorter than nearly all the expected texts, so this also
            // shows that the text is not cut to fit.
            EXPECT_EQ (p->getText (c.normalised, 3), c.text) << "normalised " << c.normalised << " while at " << current;
            // Compared exactly: merely asking for a text may not even round the stored value.
            EXPECT_EQ (p->getValue(), current);
        }
    }
}

TEST (ParameterText, DisabledSliderOnlyAffectsTheBaseText)
{
    // Declared before the parameters that point to it, so it is destroyed after them.
    juce::Slider slider;
    slider.setEnabled (false);

    ZezAudioParameter base ("p", "P", 0.0f, 0.0f, 1.0f);
    base.firstSlider = &slider;
    EXPECT_EQ (base.getText (0.5f, 0), "Disabled");

    // Same slider, same disabled state, but a parameter kind with its own text still describes the
    // value.
    PercentParameter percent ("p", "P", 0.0f, 0.0f, 1.0f);
    percent.firstSlider = &slider;
    EXPECT_EQ (percent.getText (0.5f, 0), "50.0%");
}

// Normalised values map over 0 to 2 and then to item ids that start at 1: 0.5 gives 1, hence id 2,
// "Hard".
TEST (ParameterText, ComboBoxTextIsTheItemForTheValueAskedFor)
{
    juce::ComboBox box;
    box.addItemList ({ "Soft", "Hard", "Brick" }, 1);

    ZezAudioParameter p ("p", "P", 0.0f, 0.0f, 2.0f);
    p.comboIdsFromOne = true;
    p.firstComboBox = &box;
    // "Soft" is selected while "Hard" and "Brick" are asked for first, so an answer taken from the
    // current selection would fail.
    box.setSelectedId (1, juce::dontSendNotification);

    EXPECT_EQ (p.getText (0.5f, 0), "Hard");
    EXPECT_EQ (p.getText (1.0f, 0), "Brick");
    EXPECT_EQ (p.getText (0.0f, 0), "Soft");
}

TEST (ParameterText, TypedTextIsTheInverseOfTheDisplay)
{
    Harness h;
    struct Case { const char* id; const char* typed; float normalised; };

    // For input, the result is (dB + 24) / 48, so -12 gives 0.25 and 6 gives 0.625; numbers beyond
    // the range land on its nearest end, even 1e99, which no float can hold. The threshold is
    // inverted, so -18 gives 18 / 24 = 0.75 and a positive number falls to 0. A switch takes its
    // own names or On and Off in either case, and a nonzero number such as 0.4 turns it on.
    const Case cases[] = {
        { "input",   "-12 dB",    0.25f },
        { "input",   "-12.0dB",   0.25f },
        { "input",   "-12",       0.25f },
        { "input",   "+6.00 dB",  0.625f },
        { "input",   "  6 ",      0.625f },
        { "input",   ".5",        (24.5f / 48.0f) },
        { "input",   "0",         0.5f },
        { "input",   "99 dB",     1.0f },
        { "input",   "1e99",      1.0f },
        { "input",   "-INF dB",   0.0f },
        { "input",   "-inf",      0.0f },
        // The threshold as the editor shows it: 0 at the bottom of the range, -24 at the top.
        { "thresh",  "-12 dB",    0.5f },
        { "thresh",  "-18",       0.75f },
        { "thresh",  "+0.00 dB",  0.0f },
        { "thresh",  "-24.00 dB", 1.0f },
        { "thresh",  "-30",       1.0f },
        { "thresh",  "5 dB",      0.0f },
        { "makeup",  "12 dB",     0.5f },
        { "makeup",  "-3",        0.0f },
        { "distort", "50%",       0.5f },
        { "distort", "50",        0.5f },
        { "distort", "12.5 %",    0.125f },
        { "distort", "100.0%",    1.0f },
        { "distort", "150",       1.0f },
        { "distort", "-3%",       0.0f },
        { "spare3",  "25%",       0.25f },
        { "limit",   "On",        1.0f },
        { "limit",   "off",       0.0f },
        { "limit",   "1",         1.0f },
        { "limit",   "0",         0.0f },
        { "limit",   "0.4",       1.0f },
        { "limit",   "Limit",     1.0f },
        { "limit",   " compress ", 0.0f },
        { "bypass",  "Off",       0.0f },
        { "bypass",  " ON ",      1.0f },
    };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (h.parameter (c.id).getValueForText (c.typed), c.normalised) << c.id << " '" << c.typed << "'";
}

// Hosts apply whatever comes back: a text with no number leaves the value as it is.
TEST (ParameterText, TextWithoutANumberGivesTheCurrentValue)
{
    Harness h;

    for (auto* p : h.processor->state.getParameters())
    {
        // Switches keep 0.3 as it is too, so a fallback that snapped to on or off would show up
        // here.
        p->setValue (0.3f);
        // These include near misses: a sign or a dot without digits, a switch word with a unit
        // after it, and "inf" without the minus that makes "-inf" the bottom of a decibel range.
        for (auto* typed : { "", "  ", "nonsense", "dB", "%", "-", "+.", "On dB", "inf" })
            EXPECT_FLOAT_EQ (p->getValueForText (typed), 0.3f) << p->getIdentifier() << " '" << typed << "'";
    }
}

TEST (ParameterText, EveryParameterRoundTripsThroughItsText)
{
    Harness h;

    for (auto* p : h.processor->state.getParameters())
    {
        // Deliberately none of the values tried below, so that a conversion which stored its
        // argument would be noticed at the end.
        p->setValue (0.4321f);

        // Percent texts have one decimal, so choose values that survive it: 0.777 reads 77.7%, but
        // 0.7777 would read 77.8% and come back 3e-4 off, outside the tolerance.
        for (auto v : { 0.0f, 0.1f, 0.25f, 0.5f, 0.777f, 1.0f })
        {
            // A switch has only two texts, so 0.1 reads as on and comes back as 1.
            const auto isSwitch = dynamic_cast<OnOffParameter*> (p) != nullptr;
            const auto expected = isSwitch ? (v != 0.0f ? 1.0f : 0.0f) : v;
            // Two displayed decimals over a 48 dB range resolve about 1e-4 of the range.
            EXPECT_NEAR (p->getValueForText (p->getText (v, 0)), expected, 2.0e-4) << p->getIdentifier() << " at " << v;
        }

        EXPECT_EQ (p->getValue(), 0.4321f) << p->getIdentifier();
    }
}

TEST (ParameterValue, CallbacksRunOnceWhenAddedAndOnEveryChange)
{
    DecibelsParameter p ("gain", "Gain", 6.0f, -24.0f, 24.0f);
    std::vector<float> seen;
    // Adding the callback runs it at once with the real value, 6 dB, and not with the normalised
    // 0.625.
    p.addValueCallback ([&] (float x) { seen.push_back (x); });

    ASSERT_EQ (seen.size(), 1u);
    EXPECT_FLOAT_EQ (seen[0], 6.0f);

    p.setValue (p.getValue());
    EXPECT_EQ (seen.size(), 1u) << "setting the value it already has runs no callback";

    p.setValue (0.25f);
    // An assertion, because the next line reads the second element. Normalised 0.25 is 0.25 * 48 -
    // 24 = -12 dB.
    ASSERT_EQ (seen.size(), 2u);
    EXPECT_FLOAT_EQ (seen[1], -12.0f);
}

// Whatever the format, a host's NaN or infinity never becomes the value, and
// the host's listeners hear the value in force; finite values, even out of
// range, are kept as the state document needs.
TEST (ParameterValue, NonFiniteValuesAreIgnoredFiniteOnesKept)
{
    struct HostSide : juce::AudioProcessorParameter::Listener
    {
        std::vector<float> heard;
        void parameterValueChanged (int, float v) override { heard.push_back (v); }
        void parameterGestureChanged (int, bool) override {}
    } host;

    DecibelsParameter p ("gain", "Gain", 6.0f, -24.0f, 24.0f);
    int calls = 0;
    p.addValueCallback ([&] (float) { ++calls; });
    // Set before the host listens, so that heard holds only the answers to bad values. With the
    // call made on adding, the count is now 2.
    p.setValue (0.25f);
    p.addListener (&host);

    for (auto bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity() })
    {
        host.heard.clear();
        p.setValue (bad);
        EXPECT_FLOAT_EQ (p.getValue(), 0.25f) << bad;
        // Runs the message loop for 20 ms, so that a notification posted to the message thread
        // arrives before the check.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        // Exactly one notification is expected, carrying 0.25, so that the host drops the bad
        // value it sent.
        EXPECT_EQ (host.heard, std::vector<float> { 0.25f }) << bad;
    }
    p.removeListener (&host);
    EXPECT_EQ (calls, 2) << "no callback for an ignored value";

    p.setValue (2.5f);
    EXPECT_FLOAT_EQ (p.getValue(), 2.5f);
    // The stored 2.5 is clamped only on conversion; unclamped it would be 2.5 * 48 - 24 = 96 dB.
    EXPECT_FLOAT_EQ (p.getRealValue(), 24.0f);
}

// A default of 12 in 0 to 24 is stored as 0.5; 48 would be 2.0 and is held at 1.
TEST (ParameterValue, DefaultIsStoredNormalisedAndClamped)
{
    DecibelsParameter inRange ("a", "A", 12.0f, 0.0f, 24.0f);
    DecibelsParameter outOfRange ("b", "B", 48.0f, 0.0f, 24.0f);
    EXPECT_FLOAT_EQ (inRange.getDefaultValue(), 0.5f);
    EXPECT_FLOAT_EQ (inRange.getValue(), 0.5f);
    EXPECT_FLOAT_EQ (outOfRange.getDefaultValue(), 1.0f);
}

// Hosts draw a two-step parameter as a switch and leave a non-automatable one
// out of generic views and automation lists.
TEST (ProcessorParameters, HostSeesNineInOrderWithDistinctIds)
{
    Harness h;
    enum Shown { knob, switchOf2, hidden };
    struct Expected { const char* id; const char* name; float defaultReal; const char* text; const char* otherText; Shown shown; };

    // Row order is the host's index order, so moving a row means moving the parameter. The
    // threshold's real default of -24 reads +0.00 dB because its display is inverted, and spare3
    // starts at its top, so both its texts are the same.
    const Expected expected[] = {
        { "input",   "Input Gain",                0.0f,   "+0.00 dB", "+24.00 dB", knob },
        { "limit",   "Mode",                      0.0f,   "Compress", "Limit",     switchOf2 },
        { "distort", "Total Harmonic Distortion", 0.0f,   "0.0%",     "100.0%",    knob },
        { "makeup",  "Make up Gain",              0.0f,   "+0.00 dB", "+24.00 dB", knob },
        { "thresh",  "Threshold",                 -24.0f, "+0.00 dB", "-24.00 dB", knob },
        { "bypass",  "Bypass",                    0.0f,   "Off",      "On",        switchOf2 },
        { "spare1",  "Not used",                  0.0f,   "0.0%",     "100.0%",    hidden },
        { "spare2",  "Not used",                  0.0f,   "0.0%",     "100.0%",    hidden },
        { "spare3",  "Not used",                  1.0f,   "100.0%",   "100.0%",    hidden },
    };

    const auto& hostList = h.processor->getParameters();
    // Stops here on a wrong count, since the loop indexes both lists up to 9.
    ASSERT_EQ (hostList.size(), 9);

    juce::StringArray hostIds;
    for (int i = 0; i < 9; ++i)
    {
        auto* p = dynamic_cast<ZezAudioParameter*> (hostList[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), expected[i].id);
        EXPECT_EQ (p->getName (4), expected[i].name) << "the whole name, whatever the limit";
        EXPECT_FLOAT_EQ (p->getRealValue(), expected[i].defaultReal);
        EXPECT_EQ (p->getText (p->getValue(), 0), expected[i].text);
        EXPECT_EQ (p->getText (1.0f, 0), expected[i].otherText);

        const auto isSwitch = expected[i].shown == switchOf2;
        EXPECT_EQ (p->getNumSteps(), isSwitch ? 2 : juce::AudioProcessor::getDefaultNumParameterSteps()) << expected[i].id;
        EXPECT_EQ (p->isDiscrete(), isSwitch) << expected[i].id;
        EXPECT_EQ (p->isBoolean(), isSwitch) << expected[i].id;
        EXPECT_EQ (p->isAutomatable(), expected[i].shown != hidden) << expected[i].id;
        // A repeated id is not added again, so a duplicate leaves the final size below 9.
        hostIds.addIfNotAlreadyThere (p->getParameterID());
    }

    EXPECT_EQ (hostIds.size(), 9);
}
