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
    // Exit status for every failure that goes through fail, bad arguments included.
    constexpr int exitBadInput = 2;

    // Returns the exit status so that callers can report and leave in one statement.
    int fail (const juce::String& message)
    {
        std::fprintf (stderr, "kt40-snapshot: %s\n", message.toRawUTF8());
        return exitBadInput;
    }

    // Turns parsed options into a picture and returns the exit status. The settings are applied
    // first, then the audio source is opened, and the output location is checked before the
    // playing starts. JUCE's GUI must already be initialised.
    int run (const SnapshotOptions& options)
    {
        KT40AudioProcessor processor;
        const auto& render = options.render;

        if (render.listPresets)
        {
            for (const auto& name : availablePresetNames (processor))
                std::printf ("%s\n", name.toRawUTF8());

            // Listing presets ends the run unless an output path was also given, in which case the
            // picture is still made.
            if (render.outputPath.isEmpty())
                return 0;
        }

        if (juce::String error; ! configureProcessor (processor, render, error))
            return fail (error);

        // Both possible sources are declared at this level because read is made from one of them
        // and is used until playing ends. The channel count and rate below serve the demo; an
        // input file replaces them with its own.
        juce::AudioBuffer<float> demo;
        std::unique_ptr<juce::AudioFormatReader> reader;
        FrameReader read;
        juce::int64 length = 0;
        int numChannels = 2;
        double sampleRate = 48000.0;

        if (render.demo)
        {
            demo = makeDemoSignal (sampleRate, 20.0);
            read = framesFrom (demo);
            length = demo.getNumSamples();
        }
        else
        {
            const auto input = juce::File::getCurrentWorkingDirectory().getChildFile (render.inputPath);
            const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (render.outputPath);
            // Checked before anything is written, since the rename at the end would replace the
            // input with the picture.
            if (namesSameFile (output, input))
                return fail ("cannot write '" + render.outputPath + "': it is the input file");

            auto opened = openInputAudio (input, render.inputPath, render.acceptCutOff);
            if (opened.reader == nullptr)
                return fail (opened.error);

            // The reader moves to the outer variable before read is made from it, as opened is
            // gone at the end of this block.
            reader = std::move (opened.reader);
            read = framesFrom (*reader);
            length = reader->lengthInSamples;
            numChannels = (int) reader->numChannels;
            sampleRate = reader->sampleRate;
        }

        // The product is cut to whole frames: 1.5 seconds at 44100 Hz gives 66150. Audio shorter
        // than that plays in full, and 0 seconds plays no block at all.
        if (options.seconds)
            length = juce::jmin (length, (juce::int64) (*options.seconds * sampleRate));

        const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (render.outputPath);
        // Tested ahead of playing, so an unusable path fails without the wait.
        if (! output.getParentDirectory().isDirectory() || output.isDirectory())
            return fail ("cannot write '" + render.outputPath + "'");

        MeterReadings readings;
        // An empty image can mean a failed read or a missing editor, and this flag tells them
        // apart. Playing stops at the first failed read, so no later success can overwrite it.
        auto readFailed = false;
        const auto readOrNote = [&] (juce::AudioBuffer<float>& dest, juce::int64 start, int n)
        {
            readFailed = ! read (dest, start, n);
            return ! readFailed;
        };
        const auto image = snapshotAfterPlaying (processor, readOrNote, length, numChannels, sampleRate,
                                                 render.blockSize, options.scale, readings);
        if (readFailed)
            return fail ("reading '" + render.inputPath + "' failed");
        if (! image.isValid())
            return fail ("the editor could not be painted");

        // A hidden sibling renamed over the output, so a failure never leaves half a picture.
        const auto temp = output.getSiblingFile ("." + output.getFileName() + ".part-"
                                                 + juce::String::toHexString (juce::Random().nextInt64()));
        {
            // The inner scope closes the stream, which flushes its buffer, before the file is
            // renamed.
            juce::FileOutputStream stream (temp);
            juce::PNGImageFormat png;
            if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
            {
                temp.deleteFile();
                return fail ("cannot write '" + render.outputPath + "'");
            }
        }
        // Both names are in the same folder, so this needs no copy between volumes. The random
        // suffix keeps simultaneous runs from sharing a temporary file.
        if (! temp.moveFileTo (output))
        {
            temp.deleteFile();
            return fail ("cannot write '" + render.outputPath + "'");
        }

        // Printed only once the picture is in place. The report goes to standard output and errors
        // to standard error.
        std::printf ("picture        %s (%d x %d)\n", render.outputPath.toRawUTF8(), image.getWidth(), image.getHeight());
        std::printf ("input meter    %.3f %.3f\n", (double) readings.input[0], (double) readings.input[1]);
        std::printf ("output meter   %.3f %.3f\n", (double) readings.output[0], (double) readings.output[1]);
        std::printf ("gain reduction %.3f\n", (double) readings.gainReduction);
        return 0;
    }
}

// Parsing and the help text come before JUCE's GUI is started, as neither needs it.
int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    const auto options = parseSnapshotOptions (args, error);
    if (! options)
        return fail (error);

    // Reached only when parsing succeeded, so a bad --scale beside --help still gives an error.
    if (options->render.help)
    {
        std::printf ("%s", snapshotUsage().toRawUTF8());
        return 0;
    }

    // Makes this the message thread, which the editor and the dispatch loop need. It outlives
    // everything run creates, since run's locals are destroyed before it returns here.
    juce::ScopedJuceInitialiser_GUI juce;
    return run (*options);
}
