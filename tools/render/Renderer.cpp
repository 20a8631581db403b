/*
 * Drives the processor offline as a host would and gathers the figures reported about the run.
 * Settings reach it through configureProcessor before a render and through applyRenderOptions
 * between blocks; describeSettings and computedTransferDb read them back from the same parameters.
 * renderThroughProcessor prepares the processor, then pulls frames from a FrameReader, processes
 * them block by block and passes the latency-corrected output to the writer, while LevelStats and
 * the LevelTrace see the same audio. Configuration has to come before the render, since the timed
 * changes only override what is already set.
 */
#include "Renderer.h"
#include "PresetSelection.h"

#include "product/KT40AudioProcessor.h"
#include "product/ParameterIds.h"

void LevelStats::add (const float* const* channels, int numChannels, int numSamples) noexcept
{
    for (int ch = 0; ch < numChannels; ++ch)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = (double) channels[ch][i];
            peak = std::max (peak, std::abs (x));
            sumOfSquares += x * x;
        }
    }

    // Counts samples over all channels, to match the sum. The cast comes first so that the product
    // is formed in 64 bits.
    count += (juce::int64) numChannels * numSamples;
}

double LevelStats::rms() const noexcept
{
    // With nothing added yet the level is 0, not a division by zero.
    return count > 0 ? std::sqrt (sumOfSquares / (double) count) : 0.0;
}

FrameReader framesFrom (const juce::AudioBuffer<float>& audio)
{
    // Holds a reference, not a copy. The source needs at least as many channels as dest, and start
    // must fit an int, since AudioBuffer indexes with one.
    return [&audio] (juce::AudioBuffer<float>& dest, juce::int64 start, int n)
    {
        for (int ch = 0; ch < dest.getNumChannels(); ++ch)
            dest.copyFrom (ch, 0, audio, ch, (int) start, n);
        return true;
    };
}

FrameReader framesFrom (juce::AudioFormatReader& reader)
{
    return [&reader] (juce::AudioBuffer<float>& dest, juce::int64 start, int n)
    {
        return reader.read (&dest, 0, n, start, true, true);
    };
}

void applyRenderOptions (KT40AudioProcessor& processor, const ParameterSettings& options)
{
    auto setReal = [&] (const juce::String& id, float realValue)
    {
        auto* parameter = processor.state.findParameter (id);
        // setValue takes a position from 0 to 1, so the real value goes through the parameter's
        // own range first.
        parameter->setValue (parameter->getRange().convertTo0to1 (realValue));
    };

    if (options.inputGainDb)  setReal (ParameterIds::input, *options.inputGainDb);
    if (options.makeupDb)     setReal (ParameterIds::makeup, *options.makeupDb);
    // The parameter runs the other way round: threshold T is the real value -24 - T.
    if (options.thresholdDb)  setReal (ParameterIds::thresh, -24.0f - *options.thresholdDb);
    // Distortion is set directly as a 0 to 1 position, without its range: 35 % becomes 0.35.
    // describeSettings reverses this by multiplying getValue by 100.
    if (options.thdPercent)   processor.state.findParameter (ParameterIds::distort)->setValue (*options.thdPercent / 100.0f);
    if (options.limitMode)    setReal (ParameterIds::limit, *options.limitMode ? 1.0f : 0.0f);
    if (options.bypass)       setReal ("bypass", 1.0f);
}

bool configureProcessor (KT40AudioProcessor& processor, const RenderOptions& options, juce::String& error)
{
    // The preset goes first because it would overwrite explicit options applied before it. When it
    // fails, those options are not applied either.
    if (options.preset.isNotEmpty() && ! applyPresetOption (processor, options.preset, error))
        return false;

    applyRenderOptions (processor, options);
    return true;
}

juce::String describeSettings (KT40AudioProcessor& processor)
{
    auto real = [&] (const juce::String& id) { return processor.state.findParameter (id)->getRealValue(); };
    const auto thdPercent = processor.state.findParameter (ParameterIds::distort)->getValue() * 100.0f;

    return juce::String (real ("bypass") != 0.0f ? "bypassed, " : "") + "threshold "
           + juce::String (-24.0f - real (ParameterIds::thresh), 1) + " dB, "
           + (real (ParameterIds::limit) != 0.0f ? "limit" : "compress") + ", input "
           + juce::String (real (ParameterIds::input), 1) + " dB, make-up " + juce::String (real (ParameterIds::makeup), 1)
           + " dB, THD " + juce::String (thdPercent, 0) + " %";
}

std::function<float (float)> computedTransferDb (KT40AudioProcessor& processor)
{
    auto real = [&] (const juce::String& id) { return processor.state.findParameter (id)->getRealValue(); };
    const auto inputDb = real (ParameterIds::input);
    const auto makeupDb = real (ParameterIds::makeup);
    const auto bypass = real ("bypass") != 0.0f;

    // Shared ownership keeps the compressor alive inside the returned function, which outlives
    // this call. Copies of that function use the same compressor.
    auto compressor = std::make_shared<CompressorCore>();
    compressor->setMode (real (ParameterIds::limit) != 0.0f);
    compressor->setThreshold (-24.0f - real (ParameterIds::thresh));

    return [=] (float inDb)
    {
        if (bypass)
            return inDb;
        // Input gain moves the level before the curve, make-up after it. With -10 dBFS in and 4 dB
        // of input gain, the compressor is asked about -6 dBFS, a peak of about 0.5; if it answers
        // with a gain of 0.5, the result is about -12 dBFS plus make-up.
        const auto atCompressor = inDb + inputDb;
        const auto gain = compressor->staticGain (std::pow (10.0f, atCompressor / 20.0f));
        return atCompressor + 20.0f * std::log10 (gain) + makeupDb;
    };
}

bool prepareAsHost (KT40AudioProcessor& processor, int numChannels, double sampleRate, int blockSize)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    if (! processor.setBusesLayout (layout))
        return false;

    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    return true;
}

bool renderThroughProcessor (KT40AudioProcessor& processor, const FrameReader& read, juce::int64 length,
                             int numChannels, double sampleRate, int blockSize,
                             const std::vector<TimedSettings>& changes,
                             juce::AudioFormatWriter& writer, RenderResult& result,
                             const std::function<void (double)>& onProgress)
{
    if (! prepareAsHost (processor, numChannels, sampleRate, blockSize))
        return false;

    // Read after preparation, so that it is the latency reported for this rate and block size.
    const auto latency = (juce::int64) processor.getLatencySamples();
    result.latencySamples = (int) latency;
    result.trace = std::make_unique<LevelTrace> (sampleRate, length);
    auto& trace = *result.trace;

    // Allocated at the full block size here, so the setSize in the loop, which avoids
    // reallocating, can shrink and regrow it within the same memory.
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;
    const auto total = length + latency;
    juce::int64 written = 0;

    // As a host's audio thread would: denormals flushed for the whole run.
    juce::ScopedNoDenormals noDenormals;

    // A change past the input's end acts on nothing; the rest land on their frames.
    // Checked in double first: seconds times the rate can pass any integer's range.
    std::vector<std::pair<juce::int64, const ParameterSettings*>> timed;
    for (const auto& change : changes)
        if (const auto frame = std::round (change.seconds * sampleRate); frame < (double) length)
            timed.emplace_back ((juce::int64) frame, &change.settings);

    auto nextChange = timed.begin();

    int n = 0;

    for (juce::int64 pos = 0; pos < total; pos += n)
    {
        // Applies all changes due at this frame in the order given, so of two with the same time
        // the later one wins where both set a value.
        for (; nextChange != timed.end() && nextChange->first <= pos; ++nextChange)
            applyRenderOptions (processor, *nextChange->second);

        // The loop above leaves only changes later than pos, so this is at least 1 and the run
        // keeps advancing. With blocks of 512 and a change at frame 700, the blocks are 512 and
        // 188 frames long, and the next starts at 700.
        const auto untilChange = nextChange != timed.end() ? nextChange->first - pos : (juce::int64) blockSize;
        n = (int) std::min ({ (juce::int64) blockSize, total - pos, untilChange });
        const auto fromInput = (int) juce::jlimit<juce::int64> (0, n, length - pos);

        block.setSize (numChannels, n, false, false, true);
        // Frames past the input's end stay silent; they push the last delayed audio out of the
        // processor.
        block.clear();

        if (fromInput > 0)
        {
            if (! read (block, pos, fromInput))
                return false;

            result.input.add (block.getArrayOfReadPointers(), numChannels, fromInput);
            trace.addInput (block.getArrayOfReadPointers(), numChannels, pos, fromInput);
        }

        processor.processBlock (block, midi);

        // The gain computed from these input frames acts on the audio `latency` frames earlier.
        const auto gainDb = processor.getGainReductionDb();
        const auto affected = pos - latency;
        // With a latency of 100 and a first block of 512, affected is -100: the reduction is
        // recorded from frame 0 for 412 frames. A block that lies wholly before the output's start
        // is left out.
        if (affected + n > 0)
            trace.addReduction (gainDb < 0.0f ? -gainDb : 0.0f, std::max<juce::int64> (0, affected),
                                (int) std::min<juce::int64> (n, affected + n));

        // Drop the first `latency` frames so output frame i lines up with input frame i.
        const auto skip = (int) juce::jlimit<juce::int64> (0, n, latency - pos);
        // With a latency of 600 and blocks of 512, the first block is skipped whole, and the
        // second skips 88 and keeps 424. The cap at length - written keeps the output from
        // outgrowing the input.
        const auto keep = (int) std::min<juce::int64> (n - skip, length - written);

        if (keep > 0)
        {
            // Two slots, so numChannels must be 1 or 2.
            const float* channels[2] {};
            for (int ch = 0; ch < numChannels; ++ch)
                channels[ch] = block.getReadPointer (ch, skip);

            result.output.add (channels, numChannels, keep);
            trace.addOutput (channels, numChannels, written, keep);

            if (! writer.writeFromFloatArrays (channels, numChannels, keep))
                return false;

            written += keep;
        }

        if (onProgress)
            onProgress ((double) (pos + n) / (double) std::max<juce::int64> (1, total));
    }

    processor.releaseResources();
    // The loop covers length + latency frames and drops the first latency of them, so a full run
    // writes exactly length. An empty input also ends here with true, having written nothing.
    return written == length;
}
