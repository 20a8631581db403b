/*
 * Checks that the look-and-feels draw text with the embedded typefaces and share them between
 * instances. Names and styles show that the right faces were loaded; pointer comparisons then show
 * that the fonts handed out hold those same objects, which a matching name alone can't prove.
 */
#include "framework/EmbeddedTypeface.h"
#include "product/ui/BoostLookAndFeel.h"

#include <gtest/gtest.h>

TEST (UiFont, EmbeddedTypefaceIsTheLookAndFeelsDefault)
{
    const auto regular = quillon::createEmbeddedTypeface (false);
    const auto bold = quillon::createEmbeddedTypeface (true);
    ASSERT_NE (regular, nullptr);
    ASSERT_NE (bold, nullptr);
    EXPECT_EQ (regular->getName(), "DejaVu Sans");
    EXPECT_EQ (bold->getName(), "DejaVu Sans");
    // Both faces have the same family name, so only the style tells bold from regular.
    EXPECT_EQ (bold->getStyle(), "Bold");

    quillon::KestrelDefaultLookAndFeel framework;
    BoostLookAndFeel product;

    // The cast gives both list entries one pointer type, so the framework's look and the product's
    // derived one pass through the same checks.
    for (auto* lookAndFeel : { &framework, static_cast<quillon::KestrelDefaultLookAndFeel*> (&product) })
    {
        const auto plainFace = lookAndFeel->getTypefaceForFont (juce::Font (14.0f));
        const auto boldFace = lookAndFeel->getTypefaceForFont (juce::Font (14.0f, juce::Font::bold));
        ASSERT_NE (plainFace, nullptr);
        ASSERT_NE (boldFace, nullptr);
        EXPECT_EQ (plainFace->getName(), "DejaVu Sans");
        EXPECT_EQ (boldFace->getStyle(), "Bold");
        // A system with this family installed could return a face of the same name, so the objects
        // are compared instead.
        EXPECT_NE (plainFace.get(), juce::Font::getDefaultTypefaceForFont (juce::Font (14.0f)).get())
            << "not the system's lookup";

        // Every font the look-and-feel hands out holds the embedded typefaces themselves.
        juce::Slider slider;
        juce::TextButton button;
        juce::ComboBox box;
        // These fonts must hold the regular face; the next group must hold the bold one.
        for (const auto& font : { lookAndFeel->getPopupMenuFont(), lookAndFeel->getTextButtonFont (button, 40),
                                  lookAndFeel->getComboBoxFont (box), lookAndFeel->uiFont (12.0f) })
            EXPECT_EQ (font.getTypefacePtr().get(), plainFace.get());
        for (const auto& font : { lookAndFeel->getSliderPopupFont (slider), lookAndFeel->getPopupMenuSectionHeaderFont (60),
                                  lookAndFeel->uiFont (12.0f, true) })
            EXPECT_EQ (font.getTypefacePtr().get(), boldFace.get());
    }
}

TEST (UiFont, LookAndFeelsShareOneCopyOfEachTypeface)
{
    // Every instance of the plug-in owns look-and-feels; none may load the fonts again.
    quillon::KestrelDefaultLookAndFeel framework;
    // All three are alive together, so equal pointers mean real sharing and not an address reused
    // after one was destroyed.
    BoostLookAndFeel product, another;

    for (const auto& font : { juce::Font (14.0f), juce::Font (14.0f, juce::Font::bold) })
    {
        const auto face = framework.getTypefaceForFont (font);
        EXPECT_EQ (product.getTypefaceForFont (font).get(), face.get());
        EXPECT_EQ (another.getTypefaceForFont (font).get(), face.get());
    }
}
