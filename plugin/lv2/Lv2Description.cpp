#undef createPluginFilter

#include "Lv2Description.h"

#include "Lv2ControlPorts.h"

#include "framework/ParameterKinds.h"
#include "framework/ZezAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <charconv>
#include <iterator>
#include <memory>

namespace quillon
{

namespace
{
    /** Replaces the one occurrence of a text; false if it is missing or not unique. */
    bool replaceOnce (juce::String& text, const juce::String& from, const juce::String& to)
    {
        const auto at = text.indexOf (from);

        if (at < 0 || text.indexOf (at + 1, from) >= 0)
            return false;

        text = text.replaceSection (at, from.length(), to);
        return true;
    }

    /** Removes every block that starts with a text and ends with another; false if there is none. */
    bool removeBlocks (juce::String& text, const juce::String& startsWith, const juce::String& endsWith)
    {
        auto removed = false;

        for (auto at = text.indexOf (startsWith); at >= 0; at = text.indexOf (startsWith))
        {
            const auto end = text.indexOf (at, endsWith);

            if (end < 0)
                return false;

            text = text.replaceSection (at, end + endsWith.length() - at, {});
            removed = true;
        }

        return removed;
    }

    /** Drops the statements (paragraphs) that describe a patch parameter. */
    bool removeParameterDescriptions (juce::String& dsp)
    {
        juce::StringArray paragraphs;
        auto removed = 0;

        for (int at = 0; at < dsp.length();)
        {
            const auto end = dsp.indexOf (at, "\n\n");
            const auto next = end < 0 ? dsp.length() : end + 2;
            const auto paragraph = dsp.substring (at, next);

            if (paragraph.contains ("\n\ta lv2:Parameter ;\n"))
                ++removed;
            else
                paragraphs.add (paragraph);

            at = next;
        }

        dsp = paragraphs.joinIntoString ({});
        return removed > 0;
    }

    /** The shortest text that reads back as the same float, always a decimal
        or double literal: hosts hand an integer literal to the plug-in as an int. */
    juce::String number (float value)
    {
        char buffer[32] {};
        const auto result = std::to_chars (std::begin (buffer), std::end (buffer), value);
        const juce::String text (buffer, (size_t) (result.ptr - buffer));
        return text.containsAnyOf (".e") ? text : text + ".0";
    }

    juce::String describePort (const Lv2ControlPorts& ports, size_t index, uint32_t portIndex)
    {
        const auto& parameter = ports.parameter (index);
        const auto range = parameter.getNormalisableRange();
        juce::String port;
        port << "\t] , [\n"
             << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
             << "\t\tlv2:index " << (int) portIndex << " ;\n"
             << "\t\tlv2:symbol \"" << parameter.getParameterID() << "\" ;\n"
             << "\t\tlv2:name \"" << parameter.getName (1024) << "\" ;\n"
             << "\t\tlv2:default " << number (ports.defaultPortValue (index)) << " ;\n"
             << "\t\tlv2:minimum " << number (range.start) << " ;\n"
             << "\t\tlv2:maximum " << number (range.end) << " ;\n";

        switch (lv2ValueKind (parameter))
        {
            case Lv2ValueKind::decibels: port << "\t\tunits:unit units:db ;\n"; break;
            case Lv2ValueKind::percent:  port << "\t\tunits:unit units:pc ;\n"; break;
            case Lv2ValueKind::toggle:
                port << "\t\tlv2:portProperty lv2:toggled , lv2:integer ;\n"
                     << "\t\tlv2:scalePoint [ rdfs:label \"" << parameter.getText (0.0f, 1024) << "\" ; rdf:value 0 ] ,\n"
                     << "\t\t\t[ rdfs:label \"" << parameter.getText (1.0f, 1024) << "\" ; rdf:value 1 ] ;\n";
                break;
            case Lv2ValueKind::plain: break;
        }

        if (! parameter.isAutomatable())
            port << "\t\tlv2:portProperty pprop:notOnGUI ;\n";

        return port;
    }

    bool correctDsp (juce::String& dsp, juce::AudioProcessor& processor)
    {
        // The wrapper supplies a bounded block length and a maximum block size
        // itself, and its own URID map to a host that offers none.
        auto ok = replaceOnce (dsp, "\tlv2:requiredFeature\n\t\turid:map ,\n\t\topts:options ,\n\t\tbufs:boundedBlockLength ;\n", {})
               && replaceOnce (dsp, "\t\tlv2:hardRTCapable ;\n", "\t\tlv2:hardRTCapable ,\n\t\topts:options ,\n\t\turid:map ;\n")
               && replaceOnce (dsp, "\ta lv2:Plugin ;\n", "\ta lv2:Plugin , lv2:CompressorPlugin ;\n");

        // The parameters travel as control ports and the state through the state
        // interface, so a host without atoms (lv2apply) may leave both atom ports out.
        for (const auto* symbol : { "in", "out" })
        {
            const auto line = "\t\tlv2:symbol \"" + juce::String (symbol) + "\" ;\n";
            ok = ok && replaceOnce (dsp, line, line + "\t\tlv2:portProperty lv2:connectionOptional ;\n");
        }

        if (juce::String (JucePlugin_ManufacturerEmail).isEmpty())
            ok = ok && replaceOnce (dsp, "\t\tfoaf:mbox <> ;\n", {});

        // The parameters are ports, not patch properties.
        ok = ok && removeParameterDescriptions (dsp)
                && removeBlocks (dsp, "\tpatch:writable\n", " ;\n") && removeBlocks (dsp, "\tpatch:readable\n", " ;\n");

        const Lv2ControlPorts ports (processor);
        const auto firstPort = Lv2ControlPorts::firstIndex (processor);
        juce::String described;

        for (size_t i = 0; i < ports.size(); ++i)
            described << describePort (ports, i, firstPort + (uint32_t) i);

        return ok && replaceOnce (dsp, "\t] ;\n\topts:supportedOption", described + "\t] ;\n\topts:supportedOption");
    }

    bool correctUi (juce::String& ui)
    {
        // ui:noUserResize is a feature, opts:interface extension data.
        return replaceOnce (ui, "\t\topts:interface ,\n\t\tui:noUserResize ,\n", "\t\topts:interface ,\n")
            && replaceOnce (ui, " ,\n\t\topts:interface ,\n\t\topts:options ;\n", " ,\n\t\topts:options ;\n");
    }

    juce::String propertyDescription (const juce::String& uri, const juce::String& label, const juce::String& comment,
                                      const juce::String& range)
    {
        return "<" + uri + ">\n"
             + "\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;\n"
             + "\trdfs:label \"" + label + "\" ;\n"
             + "\trdfs:comment \"" + comment + "\" ;\n"
             + "\trdfs:range " + range + " .\n";
    }

    /** The value of every port, as the processor holds them now. */
    juce::String describePortValues (const Lv2ControlPorts& ports)
    {
        juce::String values ("\tlv2:port");

        for (size_t p = 0; p < ports.size(); ++p)
            values << (p == 0 ? " [\n" : " , [\n")
                   << "\t\tlv2:symbol \"" << ports.parameter (p).getParameterID() << "\" ;\n"
                   << "\t\tpset:value " << number (ports.toPort (p, ports.parameter (p).getValue())) << "\n\t]";

        return values;
    }

    /** Each factory preset as the values of every port and, for the plug-in,
        its name, which loads it as the editor would (the name shows there). */
    juce::String describeFactoryPresets (ZezAudioProcessor& processor)
    {
        const auto plugin = juce::String (JucePlugin_LV2URI);
        const Lv2ControlPorts ports (processor);
        juce::String presets;

        for (int i = 0; i < processor.state.getNumFactoryPresets(); ++i)
        {
            const auto name = processor.state.getFactoryPreset (i)->name;

            if (! processor.state.loadFactoryPreset (i))
                return {};

            presets << "\n<" << plugin << ":factory" << (i + 1) << ">\n"
                    << "\ta pset:Preset ;\n"
                    << "\tlv2:appliesTo <" << plugin << "> ;\n"
                    << "\trdfs:label \"" << name << "\" ;\n"
                    << describePortValues (ports);

            presets << " ;\n\tstate:state [ <" << plugin << ":FactoryPreset> \"" << name << "\" ] .\n";
        }

        return presets;
    }

    /** JUCE's client lists each program as a preset that names only its number.
        The factory presets are listed with their values under their own names
        (which hosts have saved), so of these only Init stays, given the values
        of every port too: a host then moves its controls, and one that applies
        no state still starts over. */
    bool correctProgramPresets (juce::String& manifest, ZezAudioProcessor& processor)
    {
        const auto plugin = juce::String (JucePlugin_LV2URI);
        auto ok = true;

        for (int i = 1; ok && i < processor.getNumPrograms(); ++i)
            ok = removeBlocks (manifest, "<" + plugin + ":preset" + juce::String (i + 1) + ">\n", " ] .\n\n");

        const auto initState = "\tstate:state [ <" + plugin + ":Program> \"0\"^^xsd:int ; ] .\n";

        return ok && processor.getProgramName (0) == "Init" && processor.state.loadProgram (0)
            && replaceOnce (manifest, "\trdfs:label \"Init\" ;\n" + initState,
                            "\trdfs:label \"Init\" ;\n" + describePortValues (Lv2ControlPorts (processor)) + " ;\n" + initState);
    }

    bool correctManifest (juce::String& manifest, ZezAudioProcessor& processor)
    {
        // The program presets store the program number under this property.
        const auto plugin = juce::String (JucePlugin_LV2URI);

        if (! manifest.contains ("<" + plugin + ":Program>") || ! correctProgramPresets (manifest, processor))
            return false;

        const auto presets = describeFactoryPresets (processor);

        if (presets.isEmpty())
            return false;

        manifest << presets << "\n"
                 << propertyDescription (plugin + ":Program", "Program", "The number of a program of the plug-in.",
                                         "xsd:int")
                 << propertyDescription (plugin + ":FactoryPreset", "Factory preset",
                                         "The name of a factory preset of the plug-in.", "xsd:string");
        return true;
    }

    template <typename Correction>
    bool correctFile (const juce::File& file, Correction&& correction)
    {
        auto text = file.loadFileAsString();
        return text.isNotEmpty() && correction (text) && file.replaceWithText (text, false, false, "\n");
    }
}

bool correctLv2Description (const char* libraryPath)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    auto* ours = dynamic_cast<ZezAudioProcessor*> (processor.get());
    const auto library = juce::File::getCurrentWorkingDirectory().getChildFile (juce::CharPointer_UTF8 (libraryPath));

    // The ports come first: the presets below load into this processor.
    return ours != nullptr
        && correctFile (library.getSiblingFile ("dsp.ttl"), [&] (juce::String& t) { return correctDsp (t, *processor); })
        && correctFile (library.getSiblingFile ("ui.ttl"), correctUi)
        && correctFile (library.getSiblingFile ("manifest.ttl"), [&] (juce::String& t) { return correctManifest (t, *ours); });
}

Lv2ValueKind lv2ValueKind (const juce::AudioProcessorParameter& parameter)
{
    if (dynamic_cast<const DecibelsParameter*> (&parameter) != nullptr)
        return Lv2ValueKind::decibels;

    if (dynamic_cast<const PercentParameter*> (&parameter) != nullptr)
        return Lv2ValueKind::percent;

    if (dynamic_cast<const OnOffParameter*> (&parameter) != nullptr)
        return Lv2ValueKind::toggle;

    return Lv2ValueKind::plain;
}

} // namespace quillon
