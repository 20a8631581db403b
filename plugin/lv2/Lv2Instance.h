#pragma once

#include "Lv2ControlPorts.h"
#include "framework/DisplayConnectionGuard.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillon
{

/**
    One plug-in instance as the host sees it, wrapped around JUCE's LV2
    instance. JUCE's client refuses hosts without a bounded block length and a
    maximum block size; this wrapper supplies both (the host's own maximum when
    it gives one) and splits longer runs into chunks of that size.

    The parameters reach the host as control input ports after JUCE's own
    (see Lv2ControlPorts); JUCE's patch messages to the host are left out, as
    the description no longer declares them. A state may also name a factory
    preset, as the bundle's presets do, which loads it as the editor would.

    It also stands between the host and two of JUCE's client's readers: a
    state string whose base-64 prefix does not match its data is refused
    before JUCE's decoder allocates what the prefix claims, and a patch:Set
    carrying NaN or infinity is dropped before JUCE applies it (infinity would
    become the range end).
*/
class Lv2Instance
{
public:
    /** Used when the host names no maximum block length. */
    static constexpr uint32_t defaultMaxBlock = 4096;
    /** A larger host maximum is still processed in chunks of this size. */
    static constexpr uint32_t largestBlock = 8192;

    /** Null when JUCE's instance fails. A host without urid:map gets the
        wrapper's own, and its atom ports count as unconnected whatever it
        connects to them. */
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
    Lv2ControlPorts& getControlPorts() noexcept { return controlPorts; }
    /** The index of the first parameter port; JUCE's ports come before it. */
    uint32_t getFirstParameterPort() const noexcept { return firstParameterPort; }
    uint32_t getMaxBlock() const noexcept { return maxBlock; }

    /** Hands the processor JUCE's instance creates to the instance being set up. */
    static void processorCreated (juce::AudioProcessor*);

    /** The URIDs this wrapper reads. */
    struct Urids
    {
        LV2_URID atomObject = 0, atomFloat = 0, atomDouble = 0, atomInt = 0, atomString = 0, atomSequence = 0;
        LV2_URID patchSet = 0, patchValue = 0;
        LV2_URID stateString = 0, program = 0, factoryPreset = 0;
    };

private:
    Lv2Instance (const LV2_Descriptor& inner, LV2_Handle handle, juce::AudioProcessor& processor, uint32_t maxBlock,
                 Urids urids, bool hostSpeaksAtoms);

    /** Host thread: returns once the message thread has finished what it was doing. */
    static void waitForMessageThread();
    /** Copies a chunk's events to the host's sequence, all but patch:Set. */
    void appendEvents (const LV2_Atom_Sequence& from, uint32_t frameOffset);
    /** Loads the factory preset a state names; nothing when the state names none. */
    std::optional<LV2_State_Status> restoreFactoryPreset (LV2_State_Retrieve_Function, LV2_State_Handle);

    /** True when the host's state string would reach JUCE's decoder intact (or is not ours to check). */
    bool stateStringIsIntact (LV2_State_Retrieve_Function, LV2_State_Handle) const;

    bool isNonFinitePatchSet (const LV2_Atom_Event&) const;
    /** The control events without non-finite patch:Sets. */
    const LV2_Atom_Sequence* withoutNonFiniteValues (const LV2_Atom_Sequence&);

    const LV2_Descriptor& inner;
    const LV2_Handle handle;
    juce::AudioProcessor& processor;
    const uint32_t maxBlock;
    const uint32_t numAudioInputs, numAudioOutputs;
    const uint32_t controlPort, notifyPort, firstParameterPort;
    const Urids urids;
    const bool hostSpeaksAtoms;
    Lv2ControlPorts controlPorts;

    std::vector<float*> audioPorts;
    const LV2_Atom_Sequence* control = nullptr;
    LV2_Atom_Sequence* notify = nullptr;
    uint32_t notifyCapacity = 0;

    // Stand-ins for ports a host leaves unconnected and for chunks after the first.
    std::vector<float> silentInput, unusedOutput;
    LV2_Atom_Sequence emptyControl {};
    std::vector<uint64_t> chunkNotify;
    std::vector<uint64_t> filteredControl;

    // Outlives JUCE's instance: when the last one goes, JUCE closes its
    // display after the processor, and the server may go in between.
    std::optional<SharedDisplayConnectionGuard> displayConnectionGuard { std::in_place };
};

} // namespace quillon
