#undef createPluginFilter

#include "Lv2Description.h"

#include "framework/ParameterKinds.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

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

    /** Replaces a text inside the description of one parameter. */
    bool replaceInParameter (juce::String& dsp, const juce::String& id, const juce::String& from, const juce::String& to)
    {
        const auto start = dsp.indexOf ("plug:" + id + "\n\ta lv2:Parameter ;\n");
        const auto end = start < 0 ? -1 : dsp.indexOf (start, " .\n\n");
        const auto at = end < 0 ? -1 : dsp.indexOf (start, from);

        if (at < 0 || at > end)
            return false;

        dsp = dsp.replaceSection (at, from.length(), to);
        return true;
    }

    bool describeValue (juce::String& dsp, const juce::AudioProcessorParameter& parameter)
    {
        const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&parameter);

        if (withId == nullptr)
            return true;

        const auto id = withId->getParameterID();

        switch (lv2ValueKind (parameter))
        {
            case Lv2ValueKind::decibels: return replaceInParameter (dsp, id, " .\n\n", " ;\n\tunits:unit units:db .\n\n");
            case Lv2ValueKind::percent:  return replaceInParameter (dsp, id, " .\n\n", " ;\n\tunits:unit units:pc .\n\n");
            case Lv2ValueKind::toggle:   return replaceInParameter (dsp, id, "rdfs:range atom:Float", "rdfs:range atom:Bool");
            case Lv2ValueKind::plain:    break;
        }

        return true;
    }

    bool correctDsp (juce::String& dsp, const juce::AudioProcessor& processor)
    {
        // The wrapper supplies a bounded block length and a maximum block size itself.
        auto ok = replaceOnce (dsp, "\t\turid:map ,\n\t\topts:options ,\n\t\tbufs:boundedBlockLength ;\n",
                               "\t\turid:map ;\n")
               && replaceOnce (dsp, "\t\tlv2:hardRTCapable ;\n", "\t\tlv2:hardRTCapable ,\n\t\topts:options ;\n");

        if (juce::String (JucePlugin_ManufacturerEmail).isEmpty())
            ok = ok && replaceOnce (dsp, "\t\tfoaf:mbox <> ;\n", {});

        for (auto* parameter : processor.getParameters())
            ok = ok && describeValue (dsp, *parameter);

        return ok;
    }

    bool correctUi (juce::String& ui)
    {
        // ui:noUserResize is a feature, opts:interface extension data.
        return replaceOnce (ui, "\t\topts:interface ,\n\t\tui:noUserResize ,\n", "\t\topts:interface ,\n")
            && replaceOnce (ui, " ,\n\t\topts:interface ,\n\t\topts:options ;\n", " ,\n\t\topts:options ;\n");
    }

    bool correctManifest (juce::String& manifest)
    {
        // The program presets store the program number under this property.
        const auto program = juce::String (JucePlugin_LV2URI) + ":Program";

        if (! manifest.contains ("<" + program + ">"))
            return false;

        manifest << "<" << program << ">\n"
                 << "\ta <http://www.w3.org/1999/02/22-rdf-syntax-ns#Property> ;\n"
                 << "\trdfs:label \"Program\" ;\n"
                 << "\trdfs:comment \"The number of a program of the plug-in.\" ;\n"
                 << "\trdfs:range xsd:int .\n";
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
    const auto library = juce::File::getCurrentWorkingDirectory().getChildFile (juce::CharPointer_UTF8 (libraryPath));

    return correctFile (library.getSiblingFile ("dsp.ttl"), [&] (juce::String& t) { return correctDsp (t, *processor); })
        && correctFile (library.getSiblingFile ("ui.ttl"), correctUi)
        && correctFile (library.getSiblingFile ("manifest.ttl"), correctManifest);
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
