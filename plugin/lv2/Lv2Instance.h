#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <vector>

namespace quillon
{

/**
    One plug-in instance as the host sees it, wrapped around JUCE's LV2
    instance. JUCE's client refuses hosts without a bounded block length and a
    maximum block size; this wrapper supplies both (the host's own maximum when
    it gives one), splits longer runs into chunks of that size, and sends every
    parameter value to the host after instantiation, activation and a state
    restore, so a host shows real values from the start. (Preset loads send
    their values themselves, in every format.)

    It also stands between the host and two of JUCE's client's readers: a
    state string whose base-64 prefix does not match its data is refused
    before JUCE's decoder allocates what the prefix claims, and a patch:Set
    carrying NaN or infinity is dropped before JUCE applies it (infinity would
    become the range end); the host is sent the value in force instead.
*/
class Lv2Instance
{
public:
    /** Used when the host names no maximum block length. */
    static constexpr uint32_t defaultMaxBlock = 4096;
    /** A larger host maximum is still processed in chunks of this size. */
    static constexpr uint32_t largestBlock = 8192;

    /** Null when the host offers no urid:map or JUCE's instance fails. */
    static Lv2Instance* create (const LV2_Descriptor& inner, double sampleRate, const char* bundlePath,
                                const LV2_Feature* const* hostFeatures);
    ~Lv2Instance();

    void connect (uint32_t port, void* data);
    void activate();
    void run (uint32_t numSamples);
    void deactivate();

    LV2_State_Status save (LV2_State_Store_Function, LV2_State_Handle, uint32_t flags, const LV2_Feature* const*);
    LV2_State_Status restore (LV2_State_Retrieve_Function, LV2_State_Handle, uint32_t flags, const LV2_Feature* const*);

    LV2_Handle getInnerHandle() const noexcept { return handle; }
    uint32_t getMaxBlock() const noexcept { return maxBlock; }

    /** Hands the processor JUCE's instance creates to the instance being set up. */
    static void processorCreated (juce::AudioProcessor*);

    /** The URIDs this wrapper reads; parameters in the processor's order. */
    struct Urids
    {
        LV2_URID atomObject = 0, atomFloat = 0, atomDouble = 0, atomInt = 0, atomString = 0;
        LV2_URID patchSet = 0, patchProperty = 0, patchValue = 0;
        LV2_URID stateString = 0, program = 0;
        std::vector<LV2_URID> parameters;
    };

private:
    Lv2Instance (const LV2_Descriptor& inner, LV2_Handle handle, juce::AudioProcessor& processor, uint32_t maxBlock,
                 Urids urids);

    /** Queues every parameter's value for JUCE's client, which sends it as patch:Set on the next run. */
    void sendAllValues();
    void appendEvents (const LV2_Atom_Sequence& from, uint32_t frameOffset);

    /** True when the host's state string would reach JUCE's decoder intact (or is not ours to check). */
    bool stateStringIsIntact (LV2_State_Retrieve_Function, LV2_State_Handle) const;

    /** The parameter a patch:Set with a NaN or infinite value names, else -1; -2 when it names none of ours. */
    int nonFiniteTarget (const LV2_Atom_Event&) const;
    /** The control events without non-finite patch:Sets; the host hears those parameters' values. */
    const LV2_Atom_Sequence* withoutNonFiniteValues (const LV2_Atom_Sequence&);

    const LV2_Descriptor& inner;
    const LV2_Handle handle;
    juce::AudioProcessor& processor;
    const uint32_t maxBlock;
    const uint32_t numAudioInputs, numAudioOutputs;
    const uint32_t controlPort, notifyPort;
    const Urids urids;

    std::vector<float*> audioPorts;
    const LV2_Atom_Sequence* control = nullptr;
    LV2_Atom_Sequence* notify = nullptr;
    uint32_t notifyCapacity = 0;

    // Stand-ins for ports a host leaves unconnected and for chunks after the first.
    std::vector<float> silentInput, unusedOutput;
    LV2_Atom_Sequence emptyControl {};
    std::vector<uint64_t> chunkNotify;
    std::vector<uint64_t> filteredControl;
};

} // namespace quillon
