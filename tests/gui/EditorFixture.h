#pragma once

#include "../ProcessorHarness.h"
#include "../ScopedUserRoot.h"
#include "framework/GuiSizeFile.h"
#include "product/KT40AudioProcessorEditor.h"
#include "product/ui/MainUI.h"

namespace testing_support
{

/** A processor whose per-user files live in a fresh folder, and its editor. */
struct EditorFixture
{
    ScopedUserRoot userRoot;
    Harness harness;

    std::unique_ptr<KT40AudioProcessorEditor> open()
    {
        return std::make_unique<KT40AudioProcessorEditor> (*harness.processor);
    }

    /** The editor at a remembered display scale. */
    std::unique_ptr<KT40AudioProcessorEditor> openAt (double scale)
    {
        userRoot.productFolder().createDirectory();
        quillon::GuiSizeFile::in (userRoot.productFolder())
            .replaceWithText ("<GUISize scale=\"" + juce::String (scale) + "\"/>");
        return open();
    }

    double uiRatio() const { return harness.processor->state.getProperty ("uiRatio"); }
};

} // namespace testing_support
