// kt40-snapshot: paints the editor after playing audio through the processor.

#include "EditorSnapshot.h"
#include "SnapshotOptions.h"

#include "product/KT40AudioProcessor.h"
#include "tools/DemoSignal.h"
#include "tools/render/FileIdentity.h"
#include "tools/render/InputAudio.h"
#include "tools/render/PresetSelection.h"
#include "tools/render/Renderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>

namespace
{
    constexpr int exitBadInput = 2;

    int fail (const juce::String& message)
    {
        std::fprintf (stderr, "kt40-snapshot: %s\n", message.toRawUTF8());
        return exitBadInput;
    }

    /** The whole file, or its first maxSeconds, or nothing on failure. */
    bool readAudio (const juce::File& file, const RenderOptions& render, std::optional<double> maxSeconds,
                    juce::AudioBuffer<float>& audio, double& sampleRate, juce::String& error)
    {
        auto opened = openInputAudio (file, render.inputPath, render.acceptCutOff);
        if (opened.reader == nullptr)
        {
            error = opened.error;
            return false;
        }

        auto& reader = *opened.reader;
        sampleRate = reader.sampleRate;
        auto length = reader.lengthInSamples;
        if (maxSeconds)
            length = juce::jmin (length, (juce::int64) (*maxSeconds * sampleRate));
        if (length > (juce::int64) std::numeric_limits<int>::max() / 2)
        {
            error = "'" + render.inputPath + "' is too long; use --seconds";
            return false;
        }

        audio.setSize ((int) reader.numChannels, (int) length);
        if (! reader.read (&audio, 0, (int) length, 0, true, true))
        {
            error = "reading '" + render.inputPath + "' failed";
            return false;
        }
        return true;
    }

    int run (const SnapshotOptions& options)
    {
        KT40AudioProcessor processor;
        const auto& render = options.render;

        if (render.listPresets)
        {
            for (const auto& name : availablePresetNames (processor))
                std::printf ("%s\n", name.toRawUTF8());

            if (render.outputPath.isEmpty())
                return 0;
        }

        if (juce::String error; ! configureProcessor (processor, render, error))
            return fail (error);

        juce::AudioBuffer<float> audio;
        double sampleRate = 48000.0;

        if (render.demo)
        {
            audio = makeDemoSignal (sampleRate, 20.0);
            if (options.seconds)
                audio.setSize (2, (int) juce::jmin ((double) audio.getNumSamples(), *options.seconds * sampleRate), true);
        }
        else
        {
            const auto input = juce::File::getCurrentWorkingDirectory().getChildFile (render.inputPath);
            const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (render.outputPath);
            if (namesSameFile (output, input))
                return fail ("cannot write '" + render.outputPath + "': it is the input file");

            juce::String error;
            if (! readAudio (input, render, options.seconds, audio, sampleRate, error))
                return fail (error);
        }

        const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (render.outputPath);
        if (! output.getParentDirectory().isDirectory() || output.isDirectory())
            return fail ("cannot write '" + render.outputPath + "'");

        MeterReadings readings;
        const auto image = snapshotAfterPlaying (processor, audio, sampleRate, render.blockSize, options.scale, readings);
        if (! image.isValid())
            return fail ("the editor could not be painted");

        // A hidden sibling renamed over the output, so a failure never leaves half a picture.
        const auto temp = output.getSiblingFile ("." + output.getFileName() + ".part-"
                                                 + juce::String::toHexString (juce::Random().nextInt64()));
        {
            juce::FileOutputStream stream (temp);
            juce::PNGImageFormat png;
            if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
            {
                temp.deleteFile();
                return fail ("cannot write '" + render.outputPath + "'");
            }
        }
        if (! temp.moveFileTo (output))
        {
            temp.deleteFile();
            return fail ("cannot write '" + render.outputPath + "'");
        }

        std::printf ("picture        %s (%d x %d)\n", render.outputPath.toRawUTF8(), image.getWidth(), image.getHeight());
        std::printf ("input meter    %.3f %.3f\n", (double) readings.input[0], (double) readings.input[1]);
        std::printf ("output meter   %.3f %.3f\n", (double) readings.output[0], (double) readings.output[1]);
        std::printf ("gain reduction %.3f\n", (double) readings.gainReduction);
        return 0;
    }
}

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    const auto options = parseSnapshotOptions (args, error);
    if (! options)
        return fail (error);

    if (options->render.help)
    {
        std::printf ("%s", snapshotUsage().toRawUTF8());
        return 0;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    return run (*options);
}
