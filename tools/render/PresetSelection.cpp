#include "PresetSelection.h"

#include "framework/RegularFile.h"
#include "framework/StateDocumentParser.h"
#include "product/KT40AudioProcessor.h"

namespace
{
    bool looksLikePath (const juce::String& preset)
    {
        return preset.endsWithIgnoreCase (".kt40comp") || preset.containsChar ('/');
    }

    bool loadFile (quillon::PluginState& state, const juce::String& path, juce::String& error)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);

        if (! file.existsAsFile())
        {
            error = "no preset file '" + path + "'";
            return false;
        }

        // Checked here first: the library would apply a foreign document as a no-op and call it loaded.
        const auto parsed = quillon::parseStateDocumentFile (file, quillon::maxPresetFileBytes);

        if (parsed.xml == nullptr)
        {
            error = "cannot read the preset '" + path + "': " + parsed.error;
            return false;
        }

        if (! parsed.xml->hasTagName ("PluginState"))
        {
            error = "'" + path + "' is not a preset of this plug-in";
            return false;
        }

        if (! state.loadPresetFile (file))
        {
            error = "cannot read the preset '" + path + "'";
            return false;
        }

        return true;
    }
}

juce::StringArray availablePresetNames (KT40AudioProcessor& processor)
{
    auto& state = processor.state;
    juce::StringArray names;

    for (int i = 0; i < state.getNumFactoryPresets(); ++i)
        names.add (state.getFactoryPreset (i)->name);

    for (const auto& file : state.getUserPresetFiles())
        names.add (file.getFileNameWithoutExtension());

    return names;
}

bool applyPresetOption (KT40AudioProcessor& processor, const juce::String& preset, juce::String& error)
{
    auto& state = processor.state;

    if (looksLikePath (preset))
        return loadFile (state, preset, error);

    for (int i = 0; i < state.getNumFactoryPresets(); ++i)
        if (state.getFactoryPreset (i)->name == preset)
            return state.loadFactoryPreset (i);

    for (const auto& file : state.getUserPresetFiles())
        if (file.getFileNameWithoutExtension() == preset)
            return loadFile (state, file.getFullPathName(), error);

    error = "unknown preset '" + preset + "' (see --list-presets)";
    return false;
}
