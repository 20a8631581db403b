// The editor's costs on the message thread: opening it, painting all of it
// with the software renderer, and what one meter refresh repaints.
// Run on a display (xvfb-run -a) like the editor tests.

#include "RepaintRecorder.h"

#include "framework/LevelMeter.h"
#include "product/KT40AudioProcessor.h"
#include "product/KT40AudioProcessorEditor.h"
#include "product/ui/MainUI.h"
#include "product/ui/PanelArtwork.h"
#include "product/ui/PanelLayout.h"

#include <benchmark/benchmark.h>

namespace
{
    /** A processor as a host has it once it has shown an editor: prepared, its pictures decoded. */
    std::unique_ptr<KT40AudioProcessor> preparedProcessor (double scale)
    {
        auto processor = std::make_unique<KT40AudioProcessor>();
        processor->prepareToPlay (48000.0, 512);
        processor->prepareArtwork().waitUntilDecoded();
        processor->uiWidth = juce::roundToInt (PanelLayout::width * scale);
        processor->uiHeight = juce::roundToInt (PanelLayout::height * scale);
        return processor;
    }

    void playNoise (KT40AudioProcessor& processor, float amplitude, juce::Random& random)
    {
        juce::AudioBuffer<float> buffer (2, 2048);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }
}

// Building an editor once the plug-in has decoded its pictures (every editor after a process's first).
static void EditorOpen (benchmark::State& state)
{
    auto processor = preparedProcessor (0.5);
    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
        benchmark::DoNotOptimize (editor.get());
    }
}

// The first editor of a process, which starts decoding the pictures: building
// it (what a user waits for before the window opens), and until it shows every
// picture (the panel fills in meanwhile). Each run starts with no pictures.
static void EditorOpenCold (benchmark::State& state)
{
    double filledInMs = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<KT40AudioProcessor>();
        processor->prepareToPlay (48000.0, 512);
        state.ResumeTiming();

        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());

        state.PauseTiming();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        auto& ui = *dynamic_cast<KT40AudioProcessorEditor&> (*editor).getMainUI();
        while (! ui.showsAllPictures())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        filledInMs += juce::Time::getMillisecondCounterHiRes() - start;
        editor.reset();
        processor.reset();
        state.ResumeTiming();
    }
    state.counters["filled_in_ms"] = filledInMs / (double) state.iterations();
}

// Decoding every picture (two background threads), which the first editor starts.
static void ArtworkDecode (benchmark::State& state)
{
    for (auto _ : state)
    {
        PanelArtwork artwork;
        artwork.waitUntilDecoded();
    }
}

// Painting the whole editor into an image with the software renderer; argument: scale in percent.
static void PaintWholeEditor (benchmark::State& state)
{
    const auto scale = (double) state.range (0) / 100.0;
    auto processor = preparedProcessor (scale);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, false);
    }

    state.counters["width"] = editor->getWidth();
    state.counters["height"] = editor->getHeight();
}

// One meter refresh (both level meters and the gain-reduction meter take new
// values), then painting only what it asked to repaint. The counters say how
// much of the window that is and how much of it lies outside the meters.
static void MeterRefresh (benchmark::State& state)
{
    const auto scale = (double) state.range (0) / 100.0;
    auto processor = preparedProcessor (scale);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    auto& ui = *dynamic_cast<KT40AudioProcessorEditor&> (*editor).getMainUI();
    RepaintRecorder window (*editor);
    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());

    juce::RectangleList<int> meters;
    for (juce::Component* c : { (juce::Component*) &ui.inputMeter, (juce::Component*) &ui.outputMeter,
                                (juce::Component*) &ui.gainReductionMeter })
        meters.add (window.getLocalArea (c, c->getLocalBounds()).expanded (1));

    auto* inputMeter = processor->state.findMeter ("InputMeter");
    auto* outputMeter = processor->state.findMeter ("OutputMeter");
    juce::Random random (3);
    juce::int64 dirtyPixels = 0, outsideMeters = 0, rectangles = 0, refreshes = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        // Alternate loud and quiet so every refresh moves the bars.
        playNoise (*processor, refreshes % 2 == 0 ? 0.9f : 0.05f, random);
        window.dirty.clear();
        state.ResumeTiming();

        inputMeter->deliverLevels();
        outputMeter->deliverLevels();
        ui.gainReductionMeter.setGainReduction (processor->getGainReductionDb());

        juce::Graphics g (image);
        g.reduceClipRegion (window.dirty);
        window.paintEntireComponent (g, false);

        state.PauseTiming();
        auto outside = window.dirty;
        outside.subtract (meters);
        for (auto& r : window.dirty)
            dirtyPixels += (juce::int64) r.getWidth() * r.getHeight();
        for (auto& r : outside)
            outsideMeters += (juce::int64) r.getWidth() * r.getHeight();
        rectangles += window.dirty.getNumRectangles();
        ++refreshes;
        state.ResumeTiming();
    }

    const auto perRefresh = [&] (juce::int64 v) { return (double) v / (double) juce::jmax ((juce::int64) 1, refreshes); };
    state.counters["dirty_px"] = perRefresh (dirtyPixels);
    state.counters["dirty_share"] = perRefresh (dirtyPixels) / (double) (editor->getWidth() * editor->getHeight());
    state.counters["outside_meters_px"] = perRefresh (outsideMeters);
    state.counters["rectangles"] = perRefresh (rectangles);
}

BENCHMARK (EditorOpen)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorOpenCold)->Unit (benchmark::kMillisecond)->Iterations (5)->UseRealTime();
BENCHMARK (ArtworkDecode)->Unit (benchmark::kMillisecond)->Iterations (3)->UseRealTime();
BENCHMARK (PaintWholeEditor)->Arg (50)->Arg (100)->Unit (benchmark::kMillisecond);
BENCHMARK (MeterRefresh)->Arg (50)->Arg (100)->Unit (benchmark::kMicrosecond);
