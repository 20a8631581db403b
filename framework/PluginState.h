#pragma once

#include "AudioFileSlot.h"
#include "BPMAndTimeSignature.h"
#include "EnvelopeSection.h"
#include "FactoryPreset.h"
#include "FileReference.h"
#include "IntegerList.h"
#include "KestrelDefaultLookAndFeel.h"
#include "ModulationMatrix.h"
#include "ValueGroup.h"
#include "LevelMeter.h"
#include "PresetChooser.h"
#include "SequencerPreset.h"
#include "UserFolders.h"
#include "ZezAudioParameter.h"

#include <atomic>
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

    /** Any thread: a host may load a state or program on its own thread while the editor shows the name. */
    juce::String getPresetName() const;
    juce::String getBankName() const;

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

    using LookAndFeelFactory = std::function<std::unique_ptr<KestrelDefaultLookAndFeel>()>;

    /** How the editor's drawing style is made; a product installs its own in place of the default. */
    void setLookAndFeelFactory (LookAndFeelFactory);

    /** Message thread: the drawing style, made and owned here on the first call. A style opens
        typefaces, and JUCE then the system's every font file, so a processor that never shows
        an editor never makes one. */
    KestrelDefaultLookAndFeel& getLookAndFeel();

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

    //==============================================================================
    // Preset library: factory presets first, then the user preset files, in one
    // index space. All on the message thread.

    /** Creates the folder if needed, lists its presets and loads its "Init" preset. */
    void setPresetsFolder (const juce::File& folder, const juce::String& extension);
    /** Takes ownership; the order of adding is the order shown. */
    void addFactoryPreset (FactoryPreset*);
    /** Re-reads the user preset files: bank subfolders first, then the folder's own files. */
    void refreshPresetList();
    bool loadPresetFile (const juce::File&);
    bool loadUserPresetByIndex (int index);
    int findPresetIndex (const juce::File&) const;
    bool savePresetToFile (const juce::File&);
    bool loadInitPreset();
    bool nextPreset();
    bool previousPreset();
    /** Applies factory preset i and shows it under its entry name. */
    bool loadFactoryPreset (int index);
    /** What the editor's INIT does: every parameter to its default, shown as "Init". */
    void loadDefaults();
    /** The modal dialogs; both return the preset name afterwards. */
    juce::String showSaveDialog();
    juce::String showPresetMenu (juce::Component* anchor);
    /** Replaces the menu and dialog, e.g. with a scripted one. */
    void setPresetChooser (std::unique_ptr<PresetChooser>);

    //==============================================================================
    // The host's programs: "Init" (loadDefaults), then the factory presets.
    // A host calls these on its own threads, never on the audio thread.

    int getNumPrograms() const noexcept { return 1 + factoryPresets.size(); }
    /** The program's name; empty beyond the list. */
    juce::String getProgramName (int index) const;
    /** The program the state still is, by its name and every value; -1 when it is none,
        so that choosing any program, the last one too, loads it again. */
    int getCurrentProgram() const;
    /** False, changing nothing, for an index beyond the list. */
    bool loadProgram (int index);

    int getNumFactoryPresets() const noexcept { return factoryPresets.size(); }
    const FactoryPreset* getFactoryPreset (int index) const noexcept { return factoryPresets[index]; }
    const juce::Array<juce::File>& getUserPresetFiles() const noexcept { return userPresetFiles; }
    int getCurrentPresetIndex() const noexcept { return currentPresetIndex; }
    const juce::File& getCurrentPresetFile() const noexcept { return currentPresetFile; }
    const juce::File& getPresetsFolder() const noexcept { return presetsFolder; }
    const juce::String& getPresetExtension() const noexcept { return presetExtension; }

    //==============================================================================
    // Per-user folders and the settings file, shared by all instances of a product.

    /** Stores the folder; creates nothing. */
    void setProductFolder (const juce::File& folder) { productFolder = folder; }
    const juce::File& getMakerFolder() const noexcept { return makerFolder; }
    const juce::File& getProductFolder() const noexcept { return productFolder; }

    /** "Settings.txt" of the product folder, created empty when missing; takes
        "SkinName" from it. Nothing when it does not parse. */
    std::unique_ptr<juce::XmlElement> readSettings();
    /** Replaces "Settings.txt" with the element. */
    void writeSettings (const juce::XmlElement&);
    const juce::String& getSkinName() const noexcept { return skinName; }

    int presetVersion = 0;
    int loadedPresetVersion = 0;

    //==============================================================================
    // Optional sections of the document.

    /** Always written as the "SeqPreset" child. */
    SequencerPreset sequencerPreset;
    /** When set, applying a document leaves the sequencer preset alone. */
    bool skipSequencerOnLoad = false;

    // Filled by the products that use them; this one uses none.
    juce::OwnedArray<AudioFileSlot> audioFileSlots;
    juce::OwnedArray<EnvelopeSection> envelopeSections;
    juce::OwnedArray<IntegerList> integerLists;
    juce::OwnedArray<FileReference> fileReferences;
    std::unique_ptr<ModulationMatrix> modulationMatrix;
    juce::OwnedArray<MultiValueList> multiValueLists;
    juce::OwnedArray<ValueGroup> valueGroups;
    /** File references without their own expansion switch resolve under "Expansions" while set, else "LFOs". */
    bool referencesUnderExpansions = true;

    /** Tempo and time signature, told to its listeners on the message thread. */
    BPMAndTimeSignature tempo;
    /** A second copy of the tempo, kept for products that follow the host. */
    double hostBpm = 120.0;
    int hostTimeSigNumerator = 4, hostTimeSigDenominator = 4;

private:
    struct TextValue
    {
        juce::String name, value, defaultValue;
        std::vector<std::function<void (const juce::String&, const juce::String&)>> listeners;
    };

    TextValue* findTextValue (const juce::String& name) const;

    /** Applies a document; a name or bank given replaces the document's before anyone is told. */
    void applyStateXml (const juce::XmlElement&, const juce::String* shownName, const juce::String* shownBank);
    /** A parameter's value as a document sets it. */
    float documentValue (const juce::XmlElement&, const ZezAudioParameter&, int documentPresetVersion) const;
    /** Whether every parameter holds the value the program sets. */
    bool holdsProgramValues (int programIndex) const;
    void setNames (const juce::String& newPresetName, const juce::String& newBankName);
    void tellListeners (void (Listener::*event)());

    ZezAudioProcessor& processor;
    LookAndFeelFactory lookAndFeelFactory;
    std::unique_ptr<KestrelDefaultLookAndFeel> lookAndFeel;
    juce::Array<ZezAudioParameter*> parameters;
    std::unique_ptr<ZezAudioParameter> placeholderParameter;
    juce::String presetName { "Init" }, bankName { "Arps" };
    juce::CriticalSection nameLock;
    juce::OwnedArray<TextValue> textValues;
    juce::NamedValueSet properties;
    juce::OwnedArray<LevelMeter> meters;
    // Editors come and go on the message thread while a host may load a state on another.
    juce::Array<Listener*, juce::CriticalSection> listeners;

    PresetMenu buildPresetMenu (juce::Array<juce::File>& filesById) const;
    juce::Array<juce::File> findPresetFilesIn (const juce::File& folder) const;

    juce::OwnedArray<FactoryPreset> factoryPresets;
    juce::Array<juce::File> userPresetFiles;
    std::atomic<int> currentPresetIndex { 0 };
    juce::File currentPresetFile, presetsFolder;
    juce::String presetExtension { "kestrel" };
    std::unique_ptr<PresetChooser> presetChooser;

    juce::File makerFolder, productFolder;
    juce::String skinName;

    JUCE_DECLARE_NON_COPYABLE (PluginState)
};

} // namespace quillon
