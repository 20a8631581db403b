// kt40-render: runs the compressor over an audio file as a host would.

#include "FileIdentity.h"
#include "FlacCheck.h"
#include "InputAudio.h"
#include "LevelPlot.h"
#include "OutputFormat.h"
#include "PresetSelection.h"
#include "Renderer.h"
#include "TempOutputFile.h"

#include "framework/UserFolders.h"
#include "product/KT40AudioProcessor.h"
#include "product/ParameterIds.h"
#include "tools/DemoSignal.h"
#include "tools/datasheet/draw/DatasheetPlot.h"
#include "tools/datasheet/measure/Datasheet.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace
{
    // The status for every failure reported through fail(), output errors included.
    constexpr int exitBadInput = 2;

    // Prints the message and returns the exit status, so callers can report and leave in one
    // statement.
    int fail (const juce::String& message)
    {
        std::fprintf (stderr, "kt40-render: %s\n", message.toRawUTF8());
        return exitBadInput;
    }

    juce::String formatDb (double linear)
    {
        // The logarithm of zero is minus infinity, so silence is worded here. An amplitude of 0.5
        // gives 20 * log10 (0.5), printed as "-6.02 dBFS".
        if (linear <= 0.0)
            return "-inf dBFS";

        return juce::String (20.0 * std::log10 (linear), 2) + " dBFS";
    }

    /** The chain's static curve for the processor's settings (a preset and the options): input gain, compressor, make-up. */
    PlotSettings plotSettingsFor (KT40AudioProcessor& processor, const juce::String& source, double sampleRate)
    {
        const auto inputDb = processor.state.findParameter (ParameterIds::input)->getRealValue();
        // The parameter counts downwards from -24 dB: a value of 6 puts the threshold at -30 dB.
        const auto thresholdDb = -24.0f - processor.state.findParameter (ParameterIds::thresh)->getRealValue();

        PlotSettings settings;
        settings.title = juce::String (JucePlugin_Name) + " - " + source;
        settings.subtitle = describeSettings (processor) + ", " + juce::String ((int) sampleRate) + " Hz";
        // Referred back to the level before the input gain. With a threshold of -30 dB and 10 dB
        // of input gain, the signal reaches it at -40 dB.
        settings.thresholdAtInputDb = thresholdDb - inputDb;
        settings.transferDb = computedTransferDb (processor);
        return settings;
    }

    /** An output that names the input or the other output would destroy what it names. */
    juce::String findClash (const juce::File& input, const juce::File& output, const juce::File& plot,
                            const RenderOptions& options)
    {
        // A demo run has no input file and passes an empty File, which must not be compared with
        // the outputs.
        const auto hasInput = input != juce::File();
        if (hasInput && namesSameFile (output, input))
            return "cannot write '" + options.outputPath + "': it is the input file";

        if (plot == juce::File())
            return {};

        if (hasInput && namesSameFile (plot, input))
            return "cannot write the plot '" + options.plotPath + "': it is the input file";
        // Two outputs on one file would each be complete, but the later rename would discard the
        // earlier one.
        if (namesSameFile (plot, output))
            return "cannot write the plot '" + options.plotPath + "': it is the output file";
        return {};
    }

    /** Measures the settings on fresh processors and writes FILE.png and FILE.json beside it. */
    int runDatasheet (const RenderOptions& options)
    {
        const auto png = juce::File::getCurrentWorkingDirectory().getChildFile (options.datasheetPath);
        const auto json = png.withFileExtension ("json");
        // The options allow only a .png name, so this is FILE.json as given.
        const auto jsonPath = options.datasheetPath.dropLastCharacters (4) + ".json";
        // Both targets are checked before the measurement starts, so an unusable path is reported
        // without the wait. Each early return below removes the hidden files through the
        // destructors.
        TempOutputFile tempPng (png), tempJson (json);
        if (tempPng.error().isNotEmpty())
            return fail ("cannot write the datasheet '" + options.datasheetPath + "': " + tempPng.error());
        if (tempJson.error().isNotEmpty())
            return fail ("cannot write '" + jsonPath + "': " + tempJson.error());

        const auto started = juce::Time::getMillisecondCounterHiRes();
        DatasheetData data;
        if (juce::String error; ! measureDatasheet (options, data, error))
            return fail (error);

        const auto source = options.preset.isNotEmpty() ? "datasheet, preset " + options.preset : juce::String ("datasheet");
        // Creates the hidden file and lets writeTo fill it. The stream is destroyed at the end of
        // the if, before error() is read, so an error recorded up to its closing counts as well.
        // No stream leaves written false.
        auto write = [] (TempOutputFile& temp, auto&& writeTo)
        {
            auto written = false;
            if (auto stream = temp.createStream())
                written = writeTo (*stream);
            return written && temp.error().isEmpty();
        };
        // A writer can fail without a file error, so the reason is added only when there is one.
        auto because = [] (const TempOutputFile& temp)
        {
            return temp.error().isNotEmpty() ? ": " + temp.error() : juce::String();
        };

        // Both written before either replaces a file.
        if (! write (tempPng, [&] (juce::OutputStream& out) { return writeDatasheet (data, juce::String (JucePlugin_Name) + " - " + source, out); }))
            return fail ("cannot write the datasheet '" + options.datasheetPath + "'" + because (tempPng));
        if (! write (tempJson, [&] (juce::OutputStream& out) { return out.writeText (datasheetJson (data), false, false, "\n") && out.writeText ("\n", false, false, "\n"); }))
            return fail ("cannot write '" + jsonPath + "'" + because (tempJson));
        if (! tempPng.commit())
            return fail ("cannot write the datasheet '" + options.datasheetPath + "'" + because (tempPng));
        if (! tempJson.commit())
            return fail ("cannot write '" + jsonPath + "'" + because (tempJson));

        const auto& c = data.staticCurve;
        std::printf ("datasheet      %s\n", options.datasheetPath.toRawUTF8());
        std::printf ("numbers        %s\n", json.getFullPathName().toRawUTF8());
        // Without gain reduction there is no measured ratio or knee to print, only the nominal
        // ratio.
        if (c.reduces)
            std::printf ("ratio          %.2f:1 (nominal %.0f:1), knee %.0f to %.0f dBFS\n", (double) c.ratio, (double) c.nominalRatio,
                         (double) c.kneeStartDb, (double) c.kneeEndDb);
        else
            std::printf ("ratio          no gain reduction up to +6 dBFS (nominal %.0f:1)\n", (double) c.nominalRatio);
        const auto& f = data.frequencyResponse;
        // An index into the response, compared with the number of phases before use; 0.0 is
        // printed if it lies outside.
        const auto at100 = nearestTone (f, 100.0f);
        std::printf ("response       -3 dB at %.1f Hz, phase %+.1f degrees at 100 Hz\n", (double) f.lowMinus3DbHz,
                     at100 < f.phaseDegrees.size() ? (double) f.phaseDegrees[at100] : 0.0);
        std::printf ("burst          1 kHz, %.1f dBFS, then %.1f dBFS\n", (double) data.burst.lowDb, (double) data.burst.highDb);
        auto times = [] (const StepTimes& t)
        {
            // A negative time marks a response without a value and prints as "-".
            return t.to63Ms < 0.0f ? juce::String ("-")
                                   : juce::String (t.to63Ms, 2) + " / " + juce::String (t.to90Ms, 2) + " ms";
        };
        for (const auto& r : data.timeResponses)
            std::printf ("%-6.1f kHz     attack %s, release %s (63 / 90 %%)\n", r.sampleRate / 1000.0,
                         times (r.attack).toRawUTF8(), times (r.release).toRawUTF8());
        for (const auto& curve : data.distortion.curves)
        {
            // The minimum and maximum below are dereferenced directly, so a curve must hold at
            // least one value.
            const auto& v = curve.thdPlusNoiseDb;
            // A negative percentage marks the curve taken with the THD setting left as configured.
            const auto label = curve.thdPercent < 0.0f ? juce::String ("as set") : "THD " + juce::String (juce::roundToInt (curve.thdPercent)) + " %";
            std::printf ("THD+N          %s: %.1f to %.1f dB from -60 to +6 dBFS\n", label.toRawUTF8(),
                         (double) *std::min_element (v.begin(), v.end()), (double) *std::max_element (v.begin(), v.end()));
        }
        const auto& a = data.aliasing;
        if (! a.toneHz.empty())
        {
            // Both levels are in dB, so their difference is the distance: a tone at -3 and another
            // component at -63 print as 60.0 dB under the tone.
            const auto closest = closestToTheTone (a, a.largestAudibleOtherDb);
            std::printf ("aliasing       the closest other component to 20 kHz %.1f dB under the tone (THD 100 %%)\n",
                         (double) (a.toneDb[closest] - a.largestAudibleOtherDb[closest]));
        }
        std::printf ("latency        %d samples measured, %d reported\n", data.latency.measuredSamples, data.latency.reportedSamples);
        std::printf ("bypass null    %g\n", data.latency.bypassMaxDifference);
        std::printf ("as set         %.1f dB difference from the input times the gains (1 kHz at %.1f dBFS)\n",
                     data.latency.settingsMaxDifferenceDb, (double) data.latency.settingsInputDb);
        // Covers the drawing and writing of both files as well as the measurement.
        std::printf ("measured in    %.1f s\n", (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
        return 0;
    }

    // Handles the listing and the datasheet first, then sets up the processor, picks the source,
    // checks the outputs, renders, draws the plot and commits. The outputs are replaced only at
    // the end, so a failure during rendering leaves existing files as they were.
    int run (const RenderOptions& options)
    {
        KT40AudioProcessor processor;

        if (options.listPresets)
        {
            for (const auto& name : availablePresetNames (processor))
                std::printf ("%s\n", name.toRawUTF8());

            // A listing on its own ends here; together with an output or a datasheet the run goes
            // on.
            if (options.outputPath.isEmpty() && options.datasheetPath.isEmpty())
                return 0;
        }

        // Leaves before configureProcessor because the datasheet does not use this processor.
        if (options.datasheetPath.isNotEmpty())
            return runDatasheet (options);

        if (juce::String error; ! configureProcessor (processor, options, error))
            return fail (error);

        // The frame source is built from either reader or demo, so both are declared at this level
        // to outlive the rendering.
        std::unique_ptr<juce::AudioFormatReader> reader;
        juce::AudioBuffer<float> demo;
        FrameReader read;
        juce::File input;
        juce::int64 length = 0;
        int numChannels = 0;
        double sampleRate = 0.0;

        if (options.demo)
        {
            demo = makeDemoSignal (48000.0, 20.0);
            length = demo.getNumSamples();
            numChannels = demo.getNumChannels();
            sampleRate = 48000.0;
            read = framesFrom (demo);
        }
        else
        {
            input = juce::File::getCurrentWorkingDirectory().getChildFile (options.inputPath);
            auto opened = openInputAudio (input, options.inputPath, options.acceptCutOff);
            if (opened.reader == nullptr)
                return fail (opened.error);
            // A warning does not stop the run; only a missing reader does.
            if (opened.warning.isNotEmpty())
                std::fprintf (stderr, "kt40-render: warning: %s\n", opened.warning.toRawUTF8());

            reader = std::move (opened.reader);
            numChannels = (int) reader->numChannels;
            sampleRate = reader->sampleRate;
            // The length the opened reader offers, which becomes the number of frames to render.
            length = reader->lengthInSamples;
            read = framesFrom (*reader);
        }

        const juce::File output (juce::File::getCurrentWorkingDirectory().getChildFile (options.outputPath));
        // Declared before the stream and the writer below, so on an early return those are
        // destroyed first and the hidden file is closed by the time it is deleted.
        TempOutputFile temp (output);
        if (temp.error().isNotEmpty())
            return fail ("cannot write '" + options.outputPath + "': " + temp.error());

        const auto outputFormat = outputFormatFor (output);
        if (outputFormat.format == nullptr)
            return fail ("cannot write '" + options.outputPath + "': the output must be a .wav or .flac file");

        const auto plot = options.plotPath.isEmpty() ? juce::File()
                                                     : juce::File::getCurrentWorkingDirectory().getChildFile (options.plotPath);
        // A TempOutputFile cannot be copied, so it is built in place, and only when a plot was
        // asked for.
        std::optional<TempOutputFile> tempPlot;
        if (plot != juce::File())
        {
            // Checked before rendering, so a bad plot path does not cost a whole render.
            tempPlot.emplace (plot);
            if (tempPlot->error().isNotEmpty())
                return fail ("cannot write the plot '" + options.plotPath + "': " + tempPlot->error());
        }

        // By where they lead, so a link to the other output counts too, even before it exists.
        if (const auto clash = findClash (input, temp.destination(), tempPlot ? tempPlot->destination() : juce::File(), options);
            clash.isNotEmpty())
            return fail (clash);

        // Filled by the renderer and needed after the block for the plot and the summary.
        RenderResult result;

        {
            // The block limits the lifetime of the stream and the writer: the file must be
            // complete and closed before the commit at the end, and Windows does not normally
            // rename a file that is open.
            auto stream = temp.createStream();
            if (stream == nullptr)
                return fail ("cannot write '" + options.outputPath + "': " + temp.error());

            // The writer takes over the stream only when it is created. Until release() below, the
            // unique_ptr still owns it, so a refused format does not leak it.
            std::unique_ptr<juce::AudioFormatWriter> writer (
                outputFormat.format->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels,
                                                      outputFormat.bitsPerSample, {}, 0));

            // JUCE's FLAC writer refuses what libFLAC's streamable subset cannot hold, above all rates over 655350 Hz.
            if (writer == nullptr)
                return fail ("cannot write '" + options.outputPath + "': a " + outputFormat.format->getFormatName()
                             + " cannot hold " + juce::String (sampleRate) + " Hz audio; a .wav output can");

            stream.release(); // the writer owns it now

            // Only for a terminal, so redirected output stays free of carriage returns, and only
            // for more than 30 seconds of audio: over 1440000 frames at 48000 Hz.
            const auto showProgress = isatty (STDERR_FILENO) != 0 && (double) length > sampleRate * 30.0;
            int lastPercent = -1;
            auto progress = [&] (double p)
            {
                // Cut to whole percents, so 0.429 becomes 42, and printed only when the number
                // changes. The carriage return rewrites the same line, and 100 ends it with a line
                // break.
                const auto percent = (int) (p * 100.0);
                if (showProgress && percent != lastPercent)
                {
                    lastPercent = percent;
                    std::fprintf (stderr, "\rrendering %3d%%", percent);
                    if (percent >= 100)
                        std::fprintf (stderr, "\n");
                }
            };

            // The outcome is only kept here; the writer has to be closed before the checks below
            // can tell which failure to report.
            const auto rendered = renderThroughProcessor (processor, read, length, numChannels, sampleRate,
                                                          options.blockSize, options.changes, *writer, result, progress);

            // JUCE's FLAC writer completes its stream only when deleted; the stream keeps any error.
            const auto isFlac = writer->getFormatName() == juce::FlacAudioFormat().getFormatName();
            // FLAC counts as flushed here, because its completion happens in the reset that
            // follows.
            const auto flushed = isFlac || writer->flush();
            // Deletes the writer and the stream it owns. This has to come before the error check
            // and the FLAC read-back, which need the finished file.
            writer.reset();

            // A write error is reported ahead of a failed render, since it may be the cause of it;
            // the other order would blame the input for a full disk.
            if (temp.error().isNotEmpty())
                return fail ("cannot write '" + options.outputPath + "': " + temp.error());
            if (! rendered)
                return fail (options.demo ? juce::String ("rendering the demo failed")
                                          : "reading '" + options.inputPath + "' failed: it could not be read, or changed while rendering");
            if (! flushed)
                return fail ("cannot write '" + options.outputPath + "': the WAV writer could not complete it");
            // Completing a FLAC in the writer's destructor returns no result, so the file is
            // decoded once to learn whether it is whole.
            if (isFlac)
                if (const auto damage = findFlacDamage (temp.file()); damage.problem.isNotEmpty())
                    return fail ("cannot write '" + options.outputPath + "': the FLAC written does not read back ("
                                 + damage.problem + ")");
        }

        // Comes before the output is committed, so a plot that fails leaves the old output file in
        // place as well.
        if (tempPlot)
        {
            auto drawn = false;
            if (auto stream = tempPlot->createStream())
            {
                const auto source = options.demo ? juce::String ("built-in demo") : juce::File (options.inputPath).getFileName();
                // The trace is dereferenced without a check; this point is reached only after a
                // successful render.
                drawn = writeLevelPlot (*result.trace, plotSettingsFor (processor, source, sampleRate), *stream);
            }

            // The plot's stream went out of scope with the if above, so the file is closed before
            // it is renamed. The reason is added only when the file itself had an error.
            if (! drawn || ! tempPlot->commit())
                return fail ("cannot write the plot '" + options.plotPath + "'"
                             + (tempPlot->error().isNotEmpty() ? ": " + tempPlot->error() : juce::String()));
        }

        // The last step that can fail. The summary is printed only once the output stands under
        // its own name.
        if (! temp.commit())
            return fail ("cannot write '" + options.outputPath + "': " + temp.error());

        // The duration is frames divided by rate: 960000 frames at 48000 Hz print as 20.00 s.
        std::printf ("input          %s (%d Hz, %d ch, %.2f s)\n",
                     options.demo ? "built-in demo" : options.inputPath.toRawUTF8(),
                     (int) sampleRate, numChannels, (double) length / sampleRate);
        std::printf ("output         %s\n", options.outputPath.toRawUTF8());
        std::printf ("input peak     %s\n", formatDb (result.input.peak).toRawUTF8());
        std::printf ("input rms      %s\n", formatDb (result.input.rms()).toRawUTF8());
        std::printf ("output peak    %s\n", formatDb (result.output.peak).toRawUTF8());
        std::printf ("output rms     %s\n", formatDb (result.output.rms()).toRawUTF8());
        std::printf ("largest gain reduction  %.2f dB\n", (double) result.trace->largestReductionDb());
        std::printf ("average gain reduction  %.2f dB\n", (double) result.trace->averageReductionDb());
        std::printf ("latency        %d samples (compensated)\n", result.latencySamples);
        if (plot != juce::File())
            std::printf ("plot           %s\n", options.plotPath.toRawUTF8());
        return 0;
    }
}

int main (int argc, char* argv[])
{
    // Starts after the program name and reads the arguments as UTF-8, so file names outside ASCII
    // survive.
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    // Empty when the arguments are not usable; the reason is then in error.
    const auto options = parseRenderOptions (args, error);

    if (! options)
        return fail (error);

    // Help is answered before any handler is installed or JUCE is started.
    if (options->help)
    {
        std::printf ("%s", renderUsage().toRawUTF8());
        return 0;
    }

    // Installed before run() can create the first hidden file, so none exists without the
    // handlers.
    removeTempOutputsOnSignals();
    // Presets are only read here: a missing folder is no reason to make one.
    quillon::UserFolders::setFoldersStayAsTheyAre (true);
    // Lives until run() has returned, so the processor, which is local to run(), is created and
    // destroyed while JUCE is initialised.
    juce::ScopedJuceInitialiser_GUI juce;
    return run (*options);
}
