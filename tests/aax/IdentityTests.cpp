/*
 * Pins the product's identity in two places: the constants together with the processor built from
 * them, and the text of the Windows version resource.
 */
#include "KT40Identity.h"
#include "plugin/aax/FourCharCode.h"
#include "plugin/aax/ProcessorFactory.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

using namespace quillon::aax;

TEST (AaxIdentity, ValuesAsTheHostReadsThem)
{
    EXPECT_STREQ (identity::pluginName, "Quillon KT-40 Compressor");
    EXPECT_STREQ (identity::manufacturerName, "Quillon Audio");
    EXPECT_STREQ (identity::effectIdentifier, "com.QuillonAudio.QuillonKT40Compressor");
    // The first character goes into the highest byte: Q, u, i, l are 0x51, 0x75, 0x69, 0x6C.
    EXPECT_EQ (fourCharCode (identity::manufacturerCode), 0x5175696Cu);
    EXPECT_EQ (fourCharCode (identity::productCode), 0x4B767472u);
    // One byte per part, so 0x01, 0x03, 0x00 is version 1.3.0, the same version the resource test
    // expects.
    EXPECT_EQ (identity::versionCode, 0x10300u);
    EXPECT_EQ (identity::category, 0x2002u);

    const auto processor = createProcessor();
    EXPECT_EQ (processor->getName(), identity::pluginName);
    // JUCE's default: the one name, so hosts see no other.
    EXPECT_EQ (processor->getAlternateDisplayNames(), juce::StringArray (identity::pluginName));
    EXPECT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_AAX);
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_FALSE (processor->supportsDoublePrecisionProcessing());
    EXPECT_TRUE (processor->hasEditor());
    // The product's own "Bypass" is not announced as the host's bypass; the separate master bypass
    // parameter serves that purpose.
    EXPECT_EQ (processor->getBypassParameter(), nullptr);
}

TEST (AaxIdentity, WindowsVersionResourceCarriesTheIdentity)
{
    const auto text = juce::File (KT40_VERSION_RC_FILE).loadFileAsString();
    // An unreadable file loads as an empty string, so this separates a wrong path from wrong
    // contents.
    ASSERT_TRUE (text.isNotEmpty());

    juce::StringArray lines;
    lines.addLines (text);
    // Indentation has to go because contains() compares whole lines.
    lines.trim();

    // The block name joins language 0x0409 and code page 0x04E4, which is 1252, so it must agree
    // with the Translation line. The doubled backslash matches a literal \0 in the script.
    for (const auto* line : { "FILEVERSION 1,3,0,0",
                              "BLOCK \"040904E4\"",
                              "VALUE \"CompanyName\", \"Quillon Audio\\0\"",
                              "VALUE \"FileDescription\", \"Quillon KT-40 Compressor\\0\"",
                              "VALUE \"FileVersion\", \"1.3.0\\0\"",
                              "VALUE \"ProductName\", \"Quillon KT-40 Compressor\\0\"",
                              "VALUE \"ProductVersion\", \"1.3.0\\0\"",
                              "VALUE \"Translation\", 0x409, 1252" })
        EXPECT_TRUE (lines.contains (line)) << line;
}
