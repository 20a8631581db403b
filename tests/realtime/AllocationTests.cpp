/*
 * Checks that the processor's audio callbacks make no heap allocation, across four settings, two
 * block sizes and an editor reported open or not. The second test makes known allocations under
 * the same counter, so that a zero in the first one means something.
 */
#include "AllocationCounter.h"
#include "../ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
    // Reports an open editor without building one, so code that depends on isEditorOpen() runs
    // without a GUI.
    struct ProcessorWithEditor : KT40AudioProcessor
    {
        bool isEditorOpen() const override { return true; }
    };

    struct Setting { const char* name; const char* id; float value; };
}

TEST (AudioThread, ProcessBlockNeverAllocates)
{
    const Setting settings[] = {
        { "compress", "thresh",  0.5f },
        { "limit",    "limit",   1.0f },
        { "thd",      "distort", 0.5f },
        { "bypass",   "bypass",  1.0f },
    };

    for (const auto editorOpen : { false, true })
    {
        for (const auto& setting : settings)
        {
            for (const auto blockSize : { 512, 40000 })
            {
                testing_support::Harness h;
                if (editorOpen)
                {
                    // This processor replaces the harness's own, so it must be prepared before its
                    // first block.
                    h.processor = std::make_unique<ProcessorWithEditor>();
                    h.prepare (48000.0, blockSize);
                }

                h.set ("thresh", 0.5f);
                h.set (setting.id, setting.value);

                // The noise and the MIDI buffer are created before counting starts, which keeps
                // their own allocations out of the result.
                auto buffer = testing_support::noise (blockSize * 3, 0.8f);
                juce::MidiBuffer midi;

                allocation_counter::start();
                for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
                {
                    juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, blockSize);
                    h.processor->processBlock (block, midi);
                    h.processor->processBlockBypassed (block, midi);
                }
                // Stopped before the expectation, whose failure message may allocate.
                const auto allocations = allocation_counter::stop();

                EXPECT_EQ (allocations, 0u) << setting.name << ", block " << blockSize
                                            << (editorOpen ? ", editor open" : ", no editor");
            }
        }
    }
}

TEST (AudioThread, CounterSeesAllocations)
{
    // Called through volatile pointers so the compiler cannot elide the pair.
    static void* (*volatile allocate) (std::size_t) = std::malloc;
    static void (*volatile release) (void*) = std::free;

    allocation_counter::start();
    release (allocate (100));
    std::vector<float> grown;
    // The random size is unknown at compile time. Its allocation and the malloc above make the two
    // expected.
    grown.resize ((size_t) juce::Random::getSystemRandom().nextInt ({ 100, 200 }));
    EXPECT_GE (allocation_counter::stop(), 2u);
}
