/*
 * Checks the state that a host saves and restores: a binary block holding a magic number, a
 * length, a one-line XML document and a closing zero byte. Tests either carry a saved block from
 * one processor to another or wrap hand-written XML in the same frame and load it. They then
 * compare parameter values, preset names, editor size and listener calls. The StateDocument tests
 * leave the processor out and pass text straight to the parser, to check its depth and attribute
 * limits at their exact edges.
 */
#include "ProcessorHarness.h"

#include "framework/DocumentShape.h"
#include "framework/StateDocumentParser.h"

#include <gtest/gtest.h>

#include <string>

using testing_support::Harness;

namespace
{
    juce::MemoryBlock saveState (KT40AudioProcessor& p)
    {
        juce::MemoryBlock blob;
        p.getStateInformation (blob);
        return blob;
    }

    // Takes the values as stored, before any range is applied, so a value outside 0 to 1 would
    // show up as well.
    std::vector<float> values (KT40AudioProcessor& p)
    {
        std::vector<float> v;
        for (auto* parameter : p.state.getParameters())
            v.push_back (parameter->getValue());
        return v;
    }

    // Builds the same frame as a real save. JUCE writes integers in little-endian order, so the
    // magic number comes out as the characters VC2! and the length follows as a count of UTF-8
    // bytes. The closing zero is not part of that length.
    juce::MemoryBlock blobWithText (const juce::String& text)
    {
        juce::MemoryBlock blob;
        juce::MemoryOutputStream out (blob, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.writeByte (0);
        return blob;
    }

    void loadText (KT40AudioProcessor& p, const juce::String& text)
    {
        const auto blob = blobWithText (text);
        p.setStateInformation (blob.getData(), (int) blob.getSize());
    }
}

TEST (HostState, RestoresEveryParameterExactly)
{
    Harness a;
    // Values such as 0.1 and 0.7 have no exact binary form, so they would expose a loss of digits
    // in the text.
    const float written[] = { 0.176f, 1.0f, 0.504f, 0.1f, 0.5f, 0.0f, 0.333333343f, 0.7f, 0.0123456f };
    for (int i = 0; i < 9; ++i)
        a.processor->state.getParameters()[i]->setValue (written[i]);

    const auto blob = saveState (*a.processor);
    Harness b;
    b.processor->setStateInformation (blob.getData(), (int) blob.getSize());

    // The vectors are compared without a tolerance: each float must return bit for bit or at least
    // compare equal.
    EXPECT_EQ (values (*b.processor), values (*a.processor));
}

TEST (HostState, BlobIsMagicLengthOneLineDocumentAndZero)
{
    Harness h;
    const auto blob = saveState (*h.processor);
    const auto* bytes = static_cast<const uint8_t*> (blob.getData());
    const auto size = blob.getSize();

    // Nine bytes are the frame: four of magic, four of length and the closing zero. The text is
    // therefore size - 9 bytes long and starts at byte 8.
    ASSERT_GT (size, 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (uint32_t) (size - 9));
    EXPECT_EQ (bytes[size - 1], 0);

    const auto text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) size - 9);
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    // The whole text of an untouched processor is fixed here, including attribute order, so a new
    // or renamed attribute makes this check fail.
    EXPECT_EQ (text,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PluginState preset=\"Init\" bank=\"Arps\" "
               "PresetVersion=\"0\" input=\"0.5\" limit=\"0.0\" distort=\"0.0\" makeup=\"0.0\" "
               "thresh=\"0.0\" bypass=\"0.0\" spare1=\"0.0\" spare2=\"0.0\" spare3=\"1.0\">"
               "<SeqPreset Version=\"2\" Seq=\"\" Speed=\"0.0\" Steps=\"16\" ArpMode=\"0\" Name=\"---\" Human=\"0\"/>"
               "</PluginState>");
}

TEST (HostState, FloatValuesAreWrittenAsTheirWidenedDouble)
{
    Harness h;
    h.set ("input", 0.176f);
    const auto xml = h.processor->state.createStateXml();
    // The float nearest to 0.176 lies slightly below it. Writing it as a double shows those
    // digits, and they lead back to the same float when read.
    EXPECT_EQ (xml->getStringAttribute ("input"), "0.1759999990463257");
}

TEST (HostState, EmptyDocumentResetsEverythingToDefaults)
{
    Harness h;
    Harness fresh;
    // A value that is none of the defaults, so a parameter the load skipped would differ from the
    // fresh processor.
    for (auto* p : h.processor->state.getParameters())
        p->setValue (0.42f);

    loadText (*h.processor, "<PluginState/>");

    EXPECT_EQ (values (*h.processor), values (*fresh.processor));
    // The name is reset too, but to an empty text and not to the "Init" of a new processor.
    EXPECT_EQ (h.processor->state.getPresetName(), "");
}

TEST (HostState, UnreadableBlobsChangeNothing)
{
    const auto valid = [] { Harness h; return saveState (*h.processor); }();
    // Each broken variant is a copy of a valid block with one field changed: the first magic byte
    // here, and below it the four length bytes from offset 4.
    auto wrongMagic = valid;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    auto zeroLength = valid;
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);

    // The cases fail at different stages: some in the frame, some in the XML and one at the root's
    // name. "short" keeps just the eight bytes of magic and length, and "truncated" has a length
    // that promises more text than follows.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "foreign root", blobWithText ("<?xml version=\"1.0\"?><Other input=\"1.0\" preset=\"X\"/>") },
        { "not xml",      blobWithText ("input=1.0 <<<") },
        { "invalid UTF-8", [] { juce::MemoryBlock b; juce::MemoryOutputStream out (b, false);
                                out.writeInt (0x21324356); out.writeInt (24); out.write ("<PluginState a=\"\xff\xff\xff\xff\xff\xff\xff\"/>", 24); out.writeByte (0);
                                return b; }() },
        { "short",        juce::MemoryBlock (valid.getData(), 8) },
        { "empty",        juce::MemoryBlock() },
        { "wrong magic",  wrongMagic },
        { "zero length",  zeroLength },
        { "truncated",    juce::MemoryBlock (valid.getData(), valid.getSize() / 2) },
        // 40,000 levels overflowed the stack of JUCE's recursive parser.
        { "nested 40,000 levels", blobWithText ("<PluginState input=\"1.0\">" + juce::String::repeatedString ("<a>", 40000)
                                                + juce::String::repeatedString ("</a>", 40000) + "</PluginState>") },
        { "recursive entity", blobWithText ("<!DOCTYPE x [<!ENTITY e \"<a>&e;</a>\">]><PluginState input=\"1.0\">&e;</PluginState>") },
        { "entity read as elements", blobWithText ("<PluginState input=\"1.0\">&<a><a><a>;</PluginState>") },
    };

    for (const auto& [what, blob] : cases)
    {
        // A new processor for each case keeps one case's effects out of the next.
        Harness h;
        h.set ("input", 0.9f);
        h.set ("limit", 1.0f);
        h.processor->uiWidth = 500;
        const auto before = values (*h.processor);

        h.processor->setStateInformation (blob.getData(), (int) blob.getSize());

        EXPECT_EQ (values (*h.processor), before) << what;
        EXPECT_EQ (h.processor->state.getPresetName(), "Init") << what;
        // The editor width is the exception: it goes from 500 to 0 even though the block is
        // refused.
        EXPECT_EQ (h.processor->uiWidth, 0) << what;
    }
}

TEST (HostState, ValuesAreStoredUnclampedAndNonNumbersReadAsZero)
{
    Harness h;
    loadText (*h.processor, "<PluginState PresetVersion=\"1\" input=\"2.5\" makeup=\"abc\" limit=\"nan\"/>");

    auto& input = h.parameter ("input");
    // The stored value stays at 2.5, so saving again would not alter it; the range is applied when
    // the real value is asked for.
    EXPECT_FLOAT_EQ (input.getValue(), 2.5f);
    EXPECT_FLOAT_EQ (input.getRealValue(), 24.0f) << "the audio code sees the range end";
    EXPECT_FLOAT_EQ (h.parameter ("makeup").getValue(), 0.0f);
    // "nan" and "abc" both end at 0 here but by different routes: the first is replaced by the
    // parameter's default, which is 0, and the second reads as the number 0.
    EXPECT_FLOAT_EQ (h.parameter ("limit").getValue(), 0.0f) << "a non-finite value falls back to the default";
}

TEST (HostState, EditorSizeTravelsWithTheState)
{
    Harness a;
    EXPECT_EQ (saveState (*a.processor).toString().contains ("UIWidth"), false);

    a.processor->uiWidth = 640;
    a.processor->uiHeight = 266;
    const auto blob = saveState (*a.processor);

    Harness b;
    b.processor->setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_EQ (b.processor->uiWidth, 640);
    EXPECT_EQ (b.processor->uiHeight, 266);

    Harness c;
    // A fraction is cut, so 800.5 gives 800, and a text that is no number gives 0.
    loadText (*c.processor, "<PluginState UIWidth=\"800.5\" UIHeight=\"x\"/>");
    EXPECT_EQ (c.processor->uiWidth, 800);
    EXPECT_EQ (c.processor->uiHeight, 0);
}

TEST (HostState, PresetNameAndBankComeFromTheDocument)
{
    Harness h;
    loadText (*h.processor, "<PluginState preset=\"Vocal Compression\" bank=\"Factory\"/>");
    EXPECT_EQ (h.processor->state.getPresetName(), "Vocal Compression");
    EXPECT_EQ (h.processor->state.getBankName(), "Factory");
}

TEST (HostState, UnknownIdentifierFindsTheHiddenPlaceholder)
{
    Harness h;
    auto* placeholder = h.processor->state.findParameter ("no-such-thing");
    // A lookup with an unknown identifier still returns an object, so the caller gets no null
    // pointer. The two checks below make sure that this object reaches neither the host's
    // parameter list nor the saved document.
    ASSERT_NE (placeholder, nullptr);
    EXPECT_FALSE (h.processor->getParameters().contains (placeholder));
    EXPECT_FALSE (h.processor->state.createStateXml()->hasAttribute ("dummy"));
}

TEST (HostState, StateListenersHearTheLoadInOrder)
{
    struct Recorder : quillon::PluginState::Listener
    {
        juce::StringArray events;
        void stateAboutToLoad() override { events.add ("about"); }
        void stateLoaded() override { events.add ("loaded"); }
    } recorder;

    Harness h;
    h.processor->state.addListener (&recorder);
    loadText (*h.processor, "<PluginState/>");
    loadText (*h.processor, "<Other/>");
    h.processor->state.removeListener (&recorder);

    // Two documents were loaded but one pair of calls is expected: the foreign root is turned down
    // before listeners hear of it.
    EXPECT_EQ (recorder.events.joinIntoString (","), "about,loaded");
}

// The depth check follows the text as JUCE's parser reads it: markup inside
// values, comments and CDATA does not nest, a stray quote ends an element's
// tag early and what follows nests under its parent. One level past the
// limit is refused, the limit itself is not refused for its depth.
TEST (StateDocument, NestingLimitIsTheParsersOwnDepth)
{
    using quillon::maxDocumentDepth;
    using quillon::parseStateDocument;

    // Each document is the prefix, the opening text repeated, the closing text repeated as often,
    // and the suffix. The extra column counts levels that the prefix adds: in the last case r
    // stays open around the b elements and takes one level, while s does not.
    const struct { const char* what; const char* prefix; const char* open; const char* close; const char* suffix; int extra; } cases[] = {
        { "plain",                 "",               "<a>",                               "</a>", "",     0 },
        { "markup in a value",     "",               "<a v=\"</a>/>\" w='</a>'>",         "</a>", "",     0 },
        { "closer in a comment",   "",               "<a><!--</a>-->",                    "</a>", "",     0 },
        { "closer in CDATA",       "",               "<a><![CDATA[</a>]]>",               "</a>", "",     0 },
        { "references",            "",               "<a v=\"&lt;/a&gt;\">&amp;&#60;/a&#x3E;", "</a>", "", 0 },
        { "after a stray quote",   "<r><s \">",      "<b>",                               "</b>", "</r>", 1 },
    };

    for (const auto& c : cases)
    {
        auto document = [&c] (int depth)
        {
            // Subtracting the prefix's own levels makes the total depth come out at the number
            // asked for.
            const auto levels = depth - c.extra;
            return juce::String (c.prefix) + juce::String::repeatedString (c.open, levels)
                 + juce::String::repeatedString (c.close, levels) + c.suffix;
        };

        // The check is for this one error and not for success, since a document at the limit may
        // still be refused for another reason.
        EXPECT_NE (parseStateDocument (document (maxDocumentDepth)).error, "nested too deeply") << c.what;
        EXPECT_EQ (parseStateDocument (document (maxDocumentDepth + 1)).error, "nested too deeply") << c.what;
    }

    // Neither an element the parser stops reading at an unquoted value, nor
    // siblings, nest: many of them are still a shallow document.
    for (const auto* shallow : { "<a v=x>", "<a/>", "<a></a>" })
        EXPECT_NE (parseStateDocument ("<r>" + juce::String::repeatedString (shallow, 1000) + "</r>").error,
                   "nested too deeply") << shallow;

    // Where the parser itself would loop (refused before it runs), the check ends.
    EXPECT_FALSE (quillon::nestsDeeperThan ("<r>x<?p?>y</r>", maxDocumentDepth));
}

// Attributes are counted as the parser would make them, wherever they sit;
// text that only looks like one (in a value, a comment or CDATA) is not one.
TEST (StateDocument, AttributeLimitCountsWhatTheParserWouldMake)
{
    using quillon::maxDocumentAttributes;
    using quillon::parseStateDocument;

    // Writes count attributes with different names, perElement of them on the root and the rest on
    // children of at most that many. For example, distinct (3, 1) gives a0 on the root and then
    // two c elements with a1 and a2.
    const auto distinct = [] (int count, int perElement)
    {
        std::string text ("<PluginState");
        for (int i = 0; i < count; ++i)
        {
            // The first child has to end the root's opening tag with ">", while later ones close
            // the child before them with "/>".
            if (i > 0 && i % perElement == 0)
                text += i == perElement ? "><c" : "/><c";
            text += " a" + std::to_string (i) + "=\"1\"";
        }
        return juce::String (text + (count > perElement ? "/></PluginState>" : "/>"));
    };

    // One more than the limit per element keeps even the document that is over the limit entirely
    // on the root.
    const struct { const char* what; int perElement; } layouts[] = {
        { "all on the root", maxDocumentAttributes + 1 },
        { "spread over children", 1000 },
    };

    for (const auto& l : layouts)
    {
        // The limit itself is accepted and one more is refused, and the count runs over the whole
        // document, not per element.
        EXPECT_TRUE (parseStateDocument (distinct (maxDocumentAttributes, l.perElement)).error.isEmpty()) << l.what;
        EXPECT_EQ (parseStateDocument (distinct (maxDocumentAttributes + 1, l.perElement)).error, "too many attributes") << l.what;
    }

    // Refused in one pass: a million names would take JUCE's parser minutes.
    EXPECT_EQ (parseStateDocument (distinct (1000000, 1000000)).error, "too many attributes");

    // The element has one real attribute, v. The value, the comment and the CDATA each hold as
    // many look-alikes as the limit, so counting just one of these groups would bring the total to
    // one over it.
    const auto lookAlikes = juce::String ("<r v=\"") + juce::String::repeatedString (" a=\'1\'", maxDocumentAttributes)
                          + "\"><!--" + juce::String::repeatedString (" b=\"1\"", maxDocumentAttributes)
                          + "--><![CDATA[" + juce::String::repeatedString (" c=\"1\"", maxDocumentAttributes) + "]]></r>";
    EXPECT_TRUE (parseStateDocument (lookAlikes).error.isEmpty());
}
