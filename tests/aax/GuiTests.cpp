/*
 * Follows one editor window from description through opening and resizing to closing, checking
 * that the view size tracks the editor and that the processor has no active editor at the end.
 */
#include "FakeHost.h"
#include "plugin/aax/EffectGui.h"
#include "plugin/aax/RecordingCollection.h"
#include "plugin/aax/ResultCodes.h"
#include "product/KT40AudioProcessorEditor.h"

#include <gtest/gtest.h>

using namespace aax_testing;

// The host window shows the product's editor and follows its size; closing
// the window lets the processor stop feeding its meters.
TEST (AaxGui, HostWindowShowsTheEditor)
{
    RecordingCollection collection;
    ASSERT_EQ (describeEffect (collection), Result::success);
    auto& effect = *collection.effects.front().second;

    FakeHost host;
    auto instance = effect.createParameters (host);
    ASSERT_EQ (instance->effectInit(), Result::success);
    auto gui = effect.createGui (*instance);
    ASSERT_NE (gui, nullptr);
    // The editor appears only with createViewContents, so the size must still be empty here.
    EXPECT_TRUE (gui->getViewSize().isEmpty());

    gui->createViewContents();
    auto* editor = dynamic_cast<KT40AudioProcessorEditor*> (instance->getProcessor().getActiveEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (gui->getViewSize(), editor->getLocalBounds());
    EXPECT_FALSE (gui->getViewSize().isEmpty());

    // The check uses the editor's own bounds rather than the doubled numbers, so it holds even if
    // the editor limits its size.
    editor->setSize (editor->getWidth() * 2, editor->getHeight() * 2);
    EXPECT_EQ (gui->getViewSize(), editor->getLocalBounds());

    gui->deleteViewContents();
    EXPECT_EQ (instance->getProcessor().getActiveEditor(), nullptr);
    EXPECT_EQ (gui->getViewContents(), nullptr);
}
