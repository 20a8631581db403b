#pragma once

#include "KestrelDefaultLookAndFeel.h"
#include "LevelMeter.h"
#include "ZezAudioParameter.h"

#include <memory>

namespace quillon
{

class ZezAudioProcessor;

/**
    Everything that makes up one plug-in instance's state: its parameters, the
    current preset's name and bank, text values and run-time properties. It
    writes all of it as one "PluginState" XML document and applies such a
    document back; the host blob, preset files and factory presets share it.
*/
class PluginState : public ZezAudioParameter::Listener
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void stateAboutToLoad() {}
        virtual void stateLoaded() = 0;
    };

    explicit PluginState (ZezAudioProcessor& owner);
    ~PluginState() override;

    /** Hands the parameter to the host list (which owns it) and keeps it by identifier. */
    void addParameter (ZezAudioParameter*);
    /** The parameter with this identifier, or a placeholder that no host or document sees. */
    ZezAudioParameter* findParameter (const juce::String& identifier) const;
    /** Calls the callback at once and on every change; returns the modulation destination. */
    int addValueCallback (const juce::String& identifier, std::function<void (float)> callback);
    const juce::Array<ZezAudioParameter*>& getParameters() const noexcept { return parameters; }

    void addListener (Listener*);
    void removeListener (Listener*);

    juce::String getPresetName() const { return presetName; }
    juce::String getBankName() const { return bankName; }

    /** Builds the document; the caller owns it. */
    std::unique_ptr<juce::XmlElement> createStateXml();
    /** Applies a "PluginState" document; anything else is ignored. */
    void loadStateXml (const juce::XmlElement*);
    /** Unwraps a host blob under the callback lock and applies it.
        Returns the applied document, or nullptr when the blob was unreadable. */
    std::unique_ptr<juce::XmlElement> loadStateBinary (const void* data, int sizeInBytes);

    /** The host blob: magic "VC2!", the text length, the one-line document, a zero byte. */
    static void writeStateBinary (const juce::XmlElement&, juce::MemoryBlock& dest);
    /** The document in a host blob, or nullptr when the blob is short, foreign or cut off. */
    static std::unique_ptr<juce::XmlElement> readStateBinary (const void* data, int sizeInBytes);

    void setTextValue (const juce::String& name, const juce::String& value);
    juce::String getTextValue (const juce::String& name) const;
    void addTextValueListener (const juce::String& name, std::function<void (const juce::String& value, const juce::String& name)>);

    /** Run-time properties such as "uiRatio"; never written to a document. */
    void setProperty (const juce::Identifier& name, const juce::var& value);
    juce::var getProperty (const juce::Identifier& name) const;

    /** The editor's drawing style, owned here; a product installs its own in place of the default. */
    void setLookAndFeel (std::unique_ptr<KestrelDefaultLookAndFeel>);
    KestrelDefaultLookAndFeel& getLookAndFeel() const noexcept { return *lookAndFeel; }

    /** Level meters, owned here and found by name by the editor. */
    LevelMeter* addMeter (std::unique_ptr<LevelMeter>);
    LevelMeter* findMeter (const juce::String& name) const;

    void parameterUpdated (ZezAudioParameter*) override {}
    /** "Midi Learn" (1) and "Midi Unlearn" (2) leave a request for whoever binds controllers. */
    void contextMenuItemChosen (ZezAudioParameter*, int itemId) override;

    /** Bind an editor control to the parameter with this identifier (or to the placeholder). */
    void attachSlider (const juce::String& identifier, juce::Slider*);
    void attachButton (const juce::String& identifier, juce::Button*);

    bool learnRequested = false, unlearnRequested = false;
    ZezAudioParameter* learnParameter = nullptr;

    int presetVersion = 0;
    int loadedPresetVersion = 0;

private:
    struct TextValue
    {
        juce::String name, value, defaultValue;
        std::vector<std::function<void (const juce::String&, const juce::String&)>> listeners;
    };

    TextValue* findTextValue (const juce::String& name) const;

    ZezAudioProcessor& processor;
    std::unique_ptr<KestrelDefaultLookAndFeel> lookAndFeel;
    juce::Array<ZezAudioParameter*> parameters;
    std::unique_ptr<ZezAudioParameter> placeholderParameter;
    juce::String presetName { "Init" }, bankName { "Arps" };
    juce::OwnedArray<TextValue> textValues;
    juce::NamedValueSet properties;
    juce::OwnedArray<LevelMeter> meters;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE (PluginState)
};

} // namespace quillon
