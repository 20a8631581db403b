// libFuzzer target: host state blobs and preset documents against a processor
// whose state carries every optional section, so their readers see the input too.
//
// The first byte picks the path: odd = preset document text (parsed and
// applied as a preset file is); 2 modulo 4 = an LV2 host's state text (the
// blob in base-64, checked as the LV2 wrapper checks it, then restored);
// other even values = host blob (setStateInformation).
//
// One processor serves every input. Before the next input it must write
// exactly the blob it wrote at start-up: an applied input is undone by loading
// that blob again, a refused one must not have changed anything. Whatever an
// input leaves behind is a finding, not noise for the inputs after it.

#include "framework/Base64Block.h"
#include "framework/StateDocumentParser.h"
#include "product/KT40AudioProcessor.h"
#include "tests/ScopedUserRoot.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

namespace
{
    struct LoadCounter : quillon::PluginState::Listener
    {
        void stateLoaded() override { ++count; }
        int count = 0;
    };

    struct Fixture
    {
        Fixture()
        {
            root = testing_support::createUniqueTempFolder ("kt40-fuzz-");
            quillon::UserFolders::setRoot (root);
            processor = std::make_unique<KT40AudioProcessor>();
            addSections (processor->state);

            // As after an editor was opened once: the size text values exist from
            // here on, so the first input that names a size does not make its size
            // their default for every later input.
            processor->uiWidth = referenceWidth;
            processor->uiHeight = referenceHeight;
            processor->getStateInformation (reference);

            processor->state.addListener (&loads);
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
            // Every row costs a search of the element per field and document read;
            // two rows run the same code as many.
            state.modulationMatrix = std::make_unique<ModulationMatrix> (2, juce::StringArray { "---", "LFO" },
                                                                          juce::StringArray { "---", "Input" });
            state.multiValueLists.add (new MultiValueList ("Levels", 16));
            state.multiValueLists.add (new MultiValueList ("Percent", 4, 0.0f, true));
            state.valueGroups.add (new ValueGroup ("Group", 8));
        }

        void restoreReference()
        {
            processor->setStateInformation (reference.getData(), (int) reference.getSize());
        }

        void checkIsReference (const char* after)
        {
            processor->getStateInformation (scratch);
            if (scratch != reference)
                reportLeak (after);
        }

        [[noreturn]] void reportLeak (const char* after) const
        {
            const auto* a = static_cast<const char*> (reference.getData());
            const auto* b = static_cast<const char*> (scratch.getData());
            const auto common = juce::jmin (reference.getSize(), scratch.getSize());
            // Past the magic and the length, which differs whenever the sizes do.
            const auto header = juce::jmin ((size_t) 8, common);
            size_t at = header;
            while (at < common && a[at] == b[at])
                ++at;

            const auto from = at >= header + 80 ? at - 80 : header;
            auto excerpt = [from] (const char* text, size_t size)
            {
                const auto start = juce::jmin (from, size), end = juce::jmin (from + 240, size);
                return juce::String::fromUTF8 (text + start, (int) (end - start));
            };

            std::fprintf (stderr,
                          "\n==== State leak: %s, the state does not write the start-up blob.\n"
                          "First difference at byte %zu (sizes %zu and %zu).\n"
                          "Expected: ...%s...\nGot:      ...%s...\n",
                          after, at, reference.getSize(), scratch.getSize(),
                          excerpt (a, reference.getSize()).toRawUTF8(), excerpt (b, scratch.getSize()).toRawUTF8());
            std::abort();
        }

        static constexpr int referenceWidth = 800, referenceHeight = 333;

        juce::ScopedJuceInitialiser_GUI juce;
        juce::File root;
        std::unique_ptr<KT40AudioProcessor> processor;
        LoadCounter loads;
        juce::MemoryBlock reference, scratch;
    };

    Fixture* fixture = nullptr;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fixture = new Fixture();
    // The fixture itself lives to the end; only its folder is tidied away.
    std::atexit ([] { fixture->root.deleteRecursively(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;

    auto& processor = *fixture->processor;
    const auto* body = data + 1;
    const auto bodySize = (int) size - 1;
    const auto loadsBefore = fixture->loads.count;

    if ((data[0] & 3) == 2)
    {
        juce::MemoryBlock blob;
        if (quillon::decodeBase64Block (body, (size_t) bodySize, blob))
            processor.setStateInformation (blob.getData(), (int) blob.getSize());
    }
    else if ((data[0] & 1) == 0)
    {
        processor.setStateInformation (body, bodySize);
    }
    else
    {
        const auto parsed = quillon::parseStateDocument (body, (size_t) bodySize);
        processor.state.loadStateXml (parsed.xml.get());
    }

    if (fixture->loads.count == loadsBefore)
    {
        // Most inputs end here. A refused blob only forgets the editor size.
        fixture->checkIsReference ("after a refused input");
        processor.uiWidth = Fixture::referenceWidth;
        processor.uiHeight = Fixture::referenceHeight;
        return 0;
    }

    // Whatever was applied must write out and read back.
    auto& blob = fixture->scratch;
    processor.getStateInformation (blob);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());

    fixture->restoreReference();
    fixture->checkIsReference ("after loading the start-up blob again");
    return 0;
}
