/*
 * Turns one plug-in instance's state into a single XML element and back, and wraps that element in
 * the binary block a host stores. Parameters, text values and the optional sections register
 * first; createStateXml then walks those lists to write, and applyStateXml walks the same lists to
 * read, so an attribute or child without a registered entry is ignored. Both loadStateBinary and
 * loadStateXml end in applyStateXml, which tells listeners, suspends audio, fills each section,
 * tells listeners again and resumes. Names and the listener array have their own locks because a
 * load may run away from the message thread.
 */
#include "PluginState.h"
#include "StateDocumentParser.h"
#include "StateText.h"
#include "ZezAudioProcessor.h"

namespace quillon
{

// makerFolder can be copied into productFolder here because the class declares it first, and
// members are initialised in order of declaration. Until setProductFolder is called, both name the
// same folder.
PluginState::PluginState (ZezAudioProcessor& owner)
    : processor (owner),
      placeholderParameter (std::make_unique<ZezAudioParameter> ("dummy", "dum", 0.0f, 0.0f, 1.0f)),
      makerFolder (UserFolders::getMakerFolder()),
      productFolder (makerFolder)
{
    parameters.ensureStorageAllocated (300);
    userPresetFiles.ensureStorageAllocated (500);
    presetChooser = std::make_unique<JucePresetChooser>();
    properties.set ("uiRatio", 1.0);
    setLookAndFeelFactory ([] { return std::make_unique<KestrelDefaultLookAndFeel>(); });
}

void PluginState::setLookAndFeelFactory (LookAndFeelFactory factory)
{
    // getLookAndFeel calls the factory once and keeps the result, so a factory installed after
    // that would have no effect.
    jassert (lookAndFeel == nullptr);
    lookAndFeelFactory = std::move (factory);
}

KestrelDefaultLookAndFeel& PluginState::getLookAndFeel()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (lookAndFeel == nullptr)
    {
        lookAndFeel = lookAndFeelFactory();
        lookAndFeel->ownerState = this;
    }

    return *lookAndFeel;
}

PluginState::~PluginState() = default;

void PluginState::addParameter (ZezAudioParameter* parameter)
{
    // The processor takes ownership and the array keeps a plain pointer. The order of adding is
    // also the order in which values are written and applied.
    processor.addParameter (parameter);
    parameters.add (parameter);
    parameter->addListener (this);
}

ZezAudioParameter* PluginState::findParameter (const juce::String& identifier) const
{
    for (auto* parameter : parameters)
        if (parameter->getIdentifier() == identifier)
            return parameter;

    // Returning the placeholder instead of null lets the attach methods and addValueCallback use
    // the result unchecked. A control bound to an unknown identifier moves the placeholder and no
    // real parameter.
    return placeholderParameter.get();
}

int PluginState::addValueCallback (const juce::String& identifier, std::function<void (float)> callback)
{
    auto* parameter = findParameter (identifier);
    parameter->addValueCallback (std::move (callback));
    return parameter->modulationDestination;
}

void PluginState::contextMenuItemChosen (ZezAudioParameter* parameter, int itemId)
{
    if (itemId == 1)
    {
        learnRequested = true;
        learnParameter = parameter;
    }
    else if (itemId == 2)
    {
        unlearnRequested = true;
        learnParameter = parameter;
    }
}

void PluginState::attachSlider (const juce::String& identifier, juce::Slider* slider)
{
    findParameter (identifier)->attachSlider (slider);
}

void PluginState::attachButton (const juce::String& identifier, juce::Button* button)
{
    findParameter (identifier)->attachButton (button);
}

void PluginState::addListener (Listener* listener)
{
    // Refusing duplicates means a listener that registers twice still hears each event once, and
    // one removeListener call is enough.
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void PluginState::removeListener (Listener* listener)
{
    listeners.removeAllInstancesOf (listener);
}

// Attributes share one set of names, and setAttribute replaces an earlier value of the same name.
// Parameter identifiers and text value names must therefore differ from each other and from
// "preset", "bank" and "PresetVersion".
std::unique_ptr<juce::XmlElement> PluginState::createStateXml()
{
    auto xml = std::make_unique<juce::XmlElement> ("PluginState");

    // addChildElement takes ownership, hence the release. A slot may return no element and is then
    // left out, which applyStateXml answers by clearing that slot.
    for (auto* slot : audioFileSlots)
        if (auto child = slot->createXml())
            xml->addChildElement (child.release());

    if (const auto name = getPresetName(); name.isNotEmpty())
        xml->setAttribute ("preset", name);

    if (const auto bank = getBankName(); bank.isNotEmpty())
        xml->setAttribute ("bank", bank);

    xml->setAttribute ("PresetVersion", presetVersion);

    for (auto* parameter : parameters)
        xml->setAttribute (parameter->getIdentifier(), (double) parameter->getValue());

    for (auto* envelope : envelopeSections)
        xml->addChildElement (envelope->createXml().release());

    for (auto* entry : textValues)
        xml->setAttribute (entry->name, entry->value);

    for (auto* list : integerLists)
        list->writeTo (*xml);

    for (auto* reference : fileReferences)
        reference->writeTo (*xml);

    if (modulationMatrix != nullptr)
        xml->addChildElement (modulationMatrix->createXml().release());

    xml->addChildElement (sequencerPreset.createXml().release());

    for (auto* list : multiValueLists)
        list->writeTo (*xml);

    for (auto* group : valueGroups)
        xml->addChildElement (group->createXml().release());

    return xml;
}

juce::String PluginState::getPresetName() const
{
    const juce::ScopedLock sl (nameLock);
    return presetName;
}

juce::String PluginState::getBankName() const
{
    const juce::ScopedLock sl (nameLock);
    return bankName;
}

void PluginState::setNames (const juce::String& newPresetName, const juce::String& newBankName)
{
    const juce::ScopedLock sl (nameLock);
    presetName = newPresetName;
    bankName = newBankName;
}

void PluginState::tellListeners (void (Listener::*event)())
{
    // Holding the array's lock keeps another thread from removing a listener in the middle of its
    // call. The lock is re-entrant, so a callback may remove itself, and counting down tolerates
    // that: with three listeners, if the one at index 2 leaves, 1 and 0 are still in place.
    const juce::ScopedLock sl (listeners.getLock());
    for (int i = listeners.size(); --i >= 0;)
        if (auto* l = listeners[i])
            (l->*event)();
}

void PluginState::loadStateXml (const juce::XmlElement* xml)
{
    if (xml != nullptr)
        applyStateXml (*xml, nullptr, nullptr);
}

float PluginState::documentValue (const juce::XmlElement& xml, const ZezAudioParameter& parameter,
                                  int documentPresetVersion) const
{
    const auto& identifier = parameter.getIdentifier();
    auto x = (float) StateText::doubleAttribute (xml, identifier, (double) parameter.getDefaultValue());

    // Out-of-range values are kept as they are; only a non-number falls back.
    if (! std::isfinite (x))
        x = parameter.getDefaultValue();

    // Version 0 also stands for a document without the attribute. The conversion runs last, so it
    // sees the default too when that has replaced a missing or non-finite value.
    if (documentPresetVersion == 0)
        x = processor.convertLegacyValue (identifier, x);

    return x;
}

void PluginState::applyStateXml (const juce::XmlElement& xml, const juce::String* shownName, const juce::String* shownBank)
{
    // Checked before the first event, so listeners that hear stateAboutToLoad also hear
    // stateLoaded, and a foreign document changes nothing.
    if (! xml.hasTagName ("PluginState"))
        return;

    tellListeners (&Listener::stateAboutToLoad);

    // The name shown is in place before anyone hears of the load.
    setNames (shownName != nullptr ? *shownName : xml.getStringAttribute ("preset"),
              shownBank != nullptr ? *shownBank : xml.getStringAttribute ("bank"));
    // Must be set before the parameter loop below, which passes it to documentValue.
    loadedPresetVersion = xml.getIntAttribute ("PresetVersion", 0);

    // Keeps the audio callback from rendering a half-applied state. The suspension is a flag and
    // not a count, so nothing called before the end of this method may switch processing back on.
    processor.suspendProcessing (true);

    for (auto* slot : audioFileSlots)
    {
        if (auto* child = xml.getChildByName (slot->name))
            slot->loadXml (*child);
        else
            slot->clear();
    }

    // Unlike a file slot, an envelope with no child in the document keeps what it holds; the value
    // groups further down do the same.
    for (auto* envelope : envelopeSections)
        if (auto* child = xml.getChildByName (envelope->name))
            envelope->loadXml (*child);

    for (auto* entry : textValues)
    {
        // A missing attribute brings back the entry's default, so a text value from the previous
        // state does not linger. The listeners are called even when the value is unchanged.
        entry->value = xml.getStringAttribute (entry->name, entry->defaultValue);

        for (auto& listener : entry->listeners)
            listener (entry->value, entry->name);
    }

    for (auto* list : integerLists)
        list->readFrom (xml);

    // The child pointer is null when the document has no "Matrix", and loadXml is called all the
    // same. The sequencer preset below is treated alike.
    if (modulationMatrix != nullptr)
        modulationMatrix->loadXml (xml.getChildByName ("Matrix"));

    for (auto* parameter : parameters)
        parameter->setValue (documentValue (xml, *parameter, loadedPresetVersion));

    if (! skipSequencerOnLoad)
        sequencerPreset.loadXml (xml.getChildByName ("SeqPreset"));

    for (auto* reference : fileReferences)
        reference->readFrom (xml, productFolder, referencesUnderExpansions);

    for (auto* list : multiValueLists)
        list->readFrom (xml);

    for (auto* group : valueGroups)
        if (auto* child = xml.getChildByName (group->name))
            group->loadXml (*child);

    // Sent once all sections are filled and while audio is still suspended, so a listener can read
    // the whole new state before the next block is rendered.
    tellListeners (&Listener::stateLoaded);

    processor.updateHostDisplay (juce::AudioProcessor::ChangeDetails()
                                     .withLatencyChanged (true)
                                     .withParameterInfoChanged (true)
                                     .withProgramChanged (true));
    processor.suspendProcessing (false);
}

namespace
{
    // Written low byte first, the number gives the bytes 56 43 32 21 in hex, which read as the
    // four characters.
    constexpr juce::uint32 blobMagic = 0x21324356; // "VC2!"
}

void PluginState::writeStateBinary (const juce::XmlElement& xml, juce::MemoryBlock& dest)
{
    // The declaration runs straight into the element, as hosts have always stored it.
    const auto text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                      + xml.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    dest.reset();
    juce::MemoryOutputStream out (dest, false);
    out.writeInt ((int) blobMagic);
    // Counts UTF-8 bytes, not characters, and leaves out the closing zero. A text of 100 bytes
    // makes a block of 4 + 4 + 100 + 1 = 109 bytes.
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
}

std::unique_ptr<juce::XmlElement> PluginState::readStateBinary (const void* data, int sizeInBytes)
{
    // Nine bytes are the two four-byte numbers plus at least one byte of text. The size is tested
    // before the magic is read, so a tiny block is never read past its end.
    if (data == nullptr || sizeInBytes < 9 || juce::ByteOrder::littleEndianInt (data) != blobMagic)
        return nullptr;

    // A stored length of 2^31 or more turns negative in the cast and is refused by the test below.
    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return nullptr;

    const auto* text = static_cast<const char*> (data) + 8;
    // The stored length is capped by what is really there: a 60-byte block claiming 100 bytes of
    // text passes on jmin (100, 52) = 52.
    return parseStateDocument (text, (size_t) juce::jmin (length, sizeInBytes - 8)).xml;
}

std::unique_ptr<juce::XmlElement> PluginState::loadStateBinary (const void* data, int sizeInBytes)
{
    // Held until the method returns, so parsing and applying both happen between two audio blocks.
    // suspendProcessing takes this lock again on the same thread, which a re-entrant lock allows.
    const juce::ScopedLock lock (processor.getCallbackLock());

    auto xml = readStateBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName ("PluginState"))
        return nullptr;

    loadStateXml (xml.get());
    return xml;
}

PluginState::TextValue* PluginState::findTextValue (const juce::String& name) const
{
    for (auto* entry : textValues)
        if (entry->name == name)
            return entry;

    return nullptr;
}

void PluginState::setTextValue (const juce::String& name, const juce::String& value)
{
    // The first value set for a name also becomes its default. After "x" and then "y" the value is
    // "y", but a document without that attribute brings back "x". Listeners are not called from
    // here.
    if (auto* entry = findTextValue (name))
        entry->value = value;
    else
        textValues.add (new TextValue { name, value, value, {} });
}

juce::String PluginState::getTextValue (const juce::String& name) const
{
    if (auto* entry = findTextValue (name))
        return entry->value;

    return {};
}

void PluginState::addTextValueListener (const juce::String& name,
                                        std::function<void (const juce::String&, const juce::String&)> listener)
{
    // Creates the entry so that the lookup below cannot return null. Its default is then empty,
    // and a later setTextValue changes only the value.
    if (findTextValue (name) == nullptr)
        setTextValue (name, {});

    findTextValue (name)->listeners.push_back (std::move (listener));
}

void PluginState::setProperty (const juce::Identifier& name, const juce::var& value)
{
    properties.set (name, value);
}

juce::var PluginState::getProperty (const juce::Identifier& name) const
{
    return properties[name];
}

LevelMeter* PluginState::addMeter (std::unique_ptr<LevelMeter> meter)
{
    return meters.add (meter.release());
}

LevelMeter* PluginState::findMeter (const juce::String& name) const
{
    for (auto* meter : meters)
        if (meter->getName() == name)
            return meter;

    return nullptr;
}

} // namespace quillon
