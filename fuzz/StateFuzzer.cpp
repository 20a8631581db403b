// libFuzzer target: host state blobs and preset documents against a processor
// whose state carries every optional section, so their readers see the input too.
//
// The first byte picks the path: even = host blob (setStateInformation),
// odd = preset document text (parsed and applied as a preset file is).

#include "framework/StateDocumentParser.h"
#include "product/KT40AudioProcessor.h"
#include "tests/ScopedUserRoot.h"

#include <juce_events/juce_events.h>

namespace
{
    struct Fixture
    {
        Fixture()
        {
            root = testing_support::createUniqueTempFolder ("kt40-fuzz-");
            quillon::UserFolders::setRoot (root);
            processor = std::make_unique<KT40AudioProcessor>();
            addSections (processor->state);
        }

        static void addSections (quillon::PluginState& state)
        {
            using namespace quillon;
            state.audioFileSlots.add (new AudioFileSlot ("Sample"));
            state.envelopeSections.add (new EnvelopeSection ("Env1"));
            state.envelopeSections[0]->tableEnabled = true;
            state.envelopeSections[0]->tableSize = 64;
            state.integerLists.add (new IntegerList ("Order", 8));
            state.fileReferences.add (new FileReference ("Wave", FileReference::Kind::file));
            state.fileReferences.add (new FileReference ("Table", FileReference::Kind::table));
            state.modulationMatrix = std::make_unique<ModulationMatrix> (48, juce::StringArray { "---", "LFO" },
                                                                          juce::StringArray { "---", "Input" });
            state.multiValueLists.add (new MultiValueList ("Levels", 16));
            state.multiValueLists.add (new MultiValueList ("Percent", 4, 0.0f, true));
            state.valueGroups.add (new ValueGroup ("Group", 8));
        }

        juce::ScopedJuceInitialiser_GUI juce;
        juce::File root;
        std::unique_ptr<KT40AudioProcessor> processor;
    };

    Fixture* fixture = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fixture = new Fixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;

    auto& processor = *fixture->processor;
    const auto* body = data + 1;
    const auto bodySize = (int) size - 1;

    if ((data[0] & 1) == 0)
    {
        processor.setStateInformation (body, bodySize);
    }
    else
    {
        const auto parsed = quillon::parseStateDocument (body, (size_t) bodySize);
        processor.state.loadStateXml (parsed.xml.get());
    }

    // Whatever was applied must write out and read back.
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    return 0;
}
