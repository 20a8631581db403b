#include "Lv2Instance.h"
#include "Lv2FallbackUridMap.h"
#include "framework/Base64Block.h"
#include "framework/ZezAudioProcessor.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace quillon
{

namespace
{
    // JUCE's instance creates its processor inside instantiate, on the calling thread.
    thread_local juce::AudioProcessor* lastCreatedProcessor = nullptr;

    // JUCE's client counts its instances, and starts and shuts down itself
    // and its message thread, without a lock: hosts creating and freeing
    // instances on several threads at once take turns here.
    std::mutex juceInstances;

    constexpr size_t chunkNotifyBytes = 65536;
    constexpr size_t filteredControlBytes = 65536;

    int64_t numericOption (const LV2_Options_Option& option, LV2_URID intType, LV2_URID longType)
    {
        if (option.value == nullptr)
            return 0;

        if (option.type == intType && option.size == sizeof (int32_t))
            return *static_cast<const int32_t*> (option.value);

        if (option.type == longType && option.size == sizeof (int64_t))
            return *static_cast<const int64_t*> (option.value);

        return 0;
    }

    Lv2Instance::Urids mapUrids (const LV2_URID_Map& map, const char* pluginUri)
    {
        auto id = [&map] (const juce::String& uri) { return map.map (map.handle, uri.toRawUTF8()); };
        const auto plugin = juce::String (pluginUri) + ":";

        Lv2Instance::Urids urids;
        urids.atomObject = id (LV2_ATOM__Object);
        urids.atomFloat = id (LV2_ATOM__Float);
        urids.atomDouble = id (LV2_ATOM__Double);
        urids.atomInt = id (LV2_ATOM__Int);
        urids.atomString = id (LV2_ATOM__String);
        urids.atomSequence = id (LV2_ATOM__Sequence);
        urids.patchSet = id (LV2_PATCH__Set);
        urids.patchValue = id (LV2_PATCH__value);
        // The keys and parameter names JUCE's client uses.
        urids.stateString = id (plugin + "StateString");
        urids.program = id (plugin + "Program");
        // Ours: the bundle's presets name a factory preset under it.
        urids.factoryPreset = id (plugin + "FactoryPreset");
        return urids;
    }
}

void Lv2Instance::waitForMessageThread()
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr || juce::MessageManager::existsAndIsCurrentThread())
        return;

    // The queue runs in order: once this runs, whatever ran before it is done.
    // A host that drives the loop itself and stops doing so is not waited for long.
    const auto reached = std::make_shared<juce::WaitableEvent>();
    juce::MessageManager::callAsync ([reached] { reached->signal(); });
    reached->wait (500);
}

void Lv2Instance::processorCreated (juce::AudioProcessor* processor)
{
    lastCreatedProcessor = processor;
}

Lv2Instance* Lv2Instance::create (const LV2_Descriptor& inner, double sampleRate, const char* bundlePath,
                                  const LV2_Feature* const* hostFeatures)
{
    const LV2_URID_Map* map = nullptr;
    const LV2_Options_Option* hostOptions = nullptr;
    std::vector<const LV2_Feature*> features;

    for (auto* const* f = hostFeatures; f != nullptr && *f != nullptr; ++f)
    {
        const auto* uri = (*f)->URI;

        if (std::strcmp (uri, LV2_URID__map) == 0)
            map = static_cast<const LV2_URID_Map*> ((*f)->data);

        if (std::strcmp (uri, LV2_OPTIONS__options) == 0)
            hostOptions = static_cast<const LV2_Options_Option*> ((*f)->data);
        else if (std::strcmp (uri, LV2_BUF_SIZE__boundedBlockLength) != 0)
            features.push_back (*f);
    }

    // Without the host's map, the wrapper's own: the host speaks no atoms then.
    const auto hostSpeaksAtoms = map != nullptr;
    const LV2_Feature ownMapFeature { LV2_URID__map, const_cast<LV2_URID_Map*> (&fallbackUridMap()) };

    if (! hostSpeaksAtoms)
    {
        map = &fallbackUridMap();
        features.push_back (&ownMapFeature);
    }

    const auto maxBlockKey = map->map (map->handle, LV2_BUF_SIZE__maxBlockLength);
    const auto intType = map->map (map->handle, LV2_ATOM__Int);
    const auto longType = map->map (map->handle, LV2_ATOM__Long);

    int64_t hostMaxBlock = 0;
    std::vector<LV2_Options_Option> options;

    for (auto* o = hostOptions; o != nullptr && o->key != 0; ++o)
    {
        if (o->key == maxBlockKey)
            hostMaxBlock = numericOption (*o, intType, longType);
        else
            options.push_back (*o);
    }

    const auto maxBlock = hostMaxBlock > 0 ? (uint32_t) std::min<int64_t> (hostMaxBlock, largestBlock)
                                           : defaultMaxBlock;
    const auto maxBlockValue = (int32_t) maxBlock;
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, maxBlockKey, sizeof (int32_t), intType, &maxBlockValue });
    options.push_back ({ LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr });

    const LV2_Feature optionsFeature { LV2_OPTIONS__options, options.data() };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    features.push_back (&optionsFeature);
    features.push_back (&boundedFeature);
    features.push_back (nullptr);

    const std::lock_guard<std::mutex> lock (juceInstances);
    lastCreatedProcessor = nullptr;
    auto* handle = inner.instantiate (&inner, sampleRate, bundlePath, features.data());
    auto* processor = std::exchange (lastCreatedProcessor, nullptr);

    if (handle == nullptr)
        return nullptr;

    if (processor == nullptr)
    {
        inner.cleanup (handle);
        return nullptr;
    }

    return new Lv2Instance (inner, handle, *processor, maxBlock, mapUrids (*map, inner.URI), hostSpeaksAtoms);
}

Lv2Instance::Lv2Instance (const LV2_Descriptor& innerIn, LV2_Handle handleIn,
                          juce::AudioProcessor& processorIn, uint32_t maxBlockIn, Urids uridsIn,
                          bool hostSpeaksAtomsIn)
    : inner (innerIn),
      handle (handleIn),
      processor (processorIn),
      maxBlock (maxBlockIn),
      numAudioInputs ((uint32_t) processorIn.getTotalNumInputChannels()),
      numAudioOutputs ((uint32_t) processorIn.getTotalNumOutputChannels()),
      // JUCE's port order: audio inputs, audio outputs, control, notify, ...
      controlPort (numAudioInputs + numAudioOutputs),
      notifyPort (controlPort + 1),
      firstParameterPort (Lv2ControlPorts::firstIndex (processorIn)),
      urids (std::move (uridsIn)),
      hostSpeaksAtoms (hostSpeaksAtomsIn),
      controlPorts (processorIn),
      audioPorts (numAudioInputs + numAudioOutputs, nullptr),
      silentInput (maxBlockIn, 0.0f),
      unusedOutput (maxBlockIn, 0.0f),
      chunkNotify (chunkNotifyBytes / sizeof (uint64_t), 0),
      filteredControl (filteredControlBytes / sizeof (uint64_t), 0)
{
    // A sequence of no type: JUCE's client reads no events from it.
    emptyControl.atom.size = sizeof (LV2_Atom_Sequence_Body);
}

Lv2Instance::~Lv2Instance()
{
    // JUCE's message thread runs beside the host's threads and may be in the
    // middle of a parameter's control refresh: cancel what is scheduled and
    // let it finish what it has begun before the processor goes.
    for (auto* parameter : processor.getParameters())
        if (auto* ours = dynamic_cast<ZezAudioParameter*> (parameter))
            ours->cancelControlRefresh();

    waitForMessageThread();

    const std::lock_guard<std::mutex> lock (juceInstances);
    inner.cleanup (handle);
    displayConnectionGuard.reset();
}

void Lv2Instance::connect (uint32_t port, void* data)
{
    if (port < audioPorts.size())
        audioPorts[port] = static_cast<float*> (data);
    else if (port == controlPort)
        control = hostSpeaksAtoms ? static_cast<const LV2_Atom_Sequence*> (data) : nullptr;
    else if (port == notifyPort)
        notify = hostSpeaksAtoms ? static_cast<LV2_Atom_Sequence*> (data) : nullptr;
    else if (port >= firstParameterPort)
        controlPorts.connect (port - firstParameterPort, static_cast<const float*> (data));
    else
        inner.connect_port (handle, port, data);
}

void Lv2Instance::activate()
{
    if (inner.activate != nullptr)
        inner.activate (handle);
}

void Lv2Instance::deactivate()
{
    if (inner.deactivate != nullptr)
        inner.deactivate (handle);
}

void Lv2Instance::run (uint32_t numSamples)
{
    // The host sets the notify atom's size to the space it offers; with no room
    // for an empty sequence it gets nothing, as if the port were unconnected.
    auto* const hostNotify = notify != nullptr && notify->atom.size >= sizeof (LV2_Atom_Sequence_Body) ? notify : nullptr;

    if (hostNotify != nullptr)
    {
        notifyCapacity = hostNotify->atom.size;
        hostNotify->atom.type = urids.atomSequence;
        hostNotify->atom.size = sizeof (LV2_Atom_Sequence_Body);
        hostNotify->body = {};
    }

    // Only a sequence is read as one; anything else carries no events.
    const auto* const hostControl = control != nullptr && control->atom.type == urids.atomSequence ? control : nullptr;

    // Port changes apply from the start of the run, as host automation does.
    controlPorts.applyHostChanges();

    auto* chunkSequence = reinterpret_cast<LV2_Atom_Sequence*> (chunkNotify.data());
    uint32_t done = 0;

    // Runs once even for zero samples, so events still flow both ways.
    do
    {
        const auto length = std::min (maxBlock, numSamples - done);
        const auto first = done == 0;

        for (uint32_t i = 0; i < numAudioInputs; ++i)
            inner.connect_port (handle, i, audioPorts[i] != nullptr ? audioPorts[i] + done : silentInput.data());

        for (uint32_t i = numAudioInputs; i < audioPorts.size(); ++i)
            inner.connect_port (handle, i, audioPorts[i] != nullptr ? audioPorts[i] + done : unusedOutput.data());

        // Control events all apply at the start of the run, so only the first chunk gets them.
        const auto* events = first && hostControl != nullptr ? withoutNonFiniteValues (*hostControl) : &emptyControl;
        inner.connect_port (handle, controlPort, const_cast<LV2_Atom_Sequence*> (events));

        chunkSequence->atom.size = (uint32_t) chunkNotifyBytes;
        inner.connect_port (handle, notifyPort, chunkSequence);
        inner.run (handle, length);

        if (hostNotify != nullptr)
            appendEvents (*chunkSequence, done);

        done += length;
    }
    while (done < numSamples);
}

void Lv2Instance::appendEvents (const LV2_Atom_Sequence& from, uint32_t frameOffset)
{
    auto* base = reinterpret_cast<uint8_t*> (notify);

    LV2_ATOM_SEQUENCE_FOREACH (&from, event)
    {
        // Parameter values reach the host through the ports.
        if (event->body.type == urids.atomObject
            && reinterpret_cast<const LV2_Atom_Object*> (&event->body)->body.otype == urids.patchSet)
            continue;

        const auto eventBytes = (uint32_t) sizeof (LV2_Atom_Event) + event->body.size;
        const auto paddedBytes = lv2_atom_pad_size (eventBytes);
        const auto used = (uint32_t) sizeof (LV2_Atom) + notify->atom.size;

        // The host's buffer is full: what does not fit is lost, as in any plug-in.
        if (used + paddedBytes > notifyCapacity)
            return;

        auto* copy = reinterpret_cast<LV2_Atom_Event*> (base + used);
        std::memcpy (copy, event, eventBytes);
        copy->time.frames += frameOffset;
        notify->atom.size += paddedBytes;
    }
}

bool Lv2Instance::isNonFinitePatchSet (const LV2_Atom_Event& event) const
{
    if (event.body.type != urids.atomObject)
        return false;

    const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event.body);

    if (object->body.otype != urids.patchSet)
        return false;

    const LV2_Atom* value = nullptr;
    lv2_atom_object_get (object, urids.patchValue, &value, 0);

    if (value == nullptr)
        return false;

    if (value->type == urids.atomFloat && value->size >= sizeof (float))
        return ! std::isfinite (reinterpret_cast<const LV2_Atom_Float*> (value)->body);

    if (value->type == urids.atomDouble && value->size >= sizeof (double))
        return ! std::isfinite (reinterpret_cast<const LV2_Atom_Double*> (value)->body);

    return false;
}

const LV2_Atom_Sequence* Lv2Instance::withoutNonFiniteValues (const LV2_Atom_Sequence& events)
{
    auto any = false;

    LV2_ATOM_SEQUENCE_FOREACH (&events, event)
        any = any || isNonFinitePatchSet (*event);

    if (! any)
        return &events;

    auto* filtered = reinterpret_cast<LV2_Atom_Sequence*> (filteredControl.data());
    filtered->atom = events.atom;
    filtered->atom.size = sizeof (LV2_Atom_Sequence_Body);
    filtered->body = events.body;
    auto* base = reinterpret_cast<uint8_t*> (filtered);

    LV2_ATOM_SEQUENCE_FOREACH (&events, event)
    {
        if (isNonFinitePatchSet (*event))
            continue;

        const auto eventBytes = (uint32_t) sizeof (LV2_Atom_Event) + event->body.size;
        const auto used = (uint32_t) sizeof (LV2_Atom) + filtered->atom.size;

        // Beyond this copy's room events are lost, as when a host's buffer is full.
        if (used + lv2_atom_pad_size (eventBytes) > filteredControlBytes)
            break;

        std::memcpy (base + used, event, eventBytes);
        filtered->atom.size += lv2_atom_pad_size (eventBytes);
    }

    return filtered;
}

bool Lv2Instance::stateStringIsIntact (LV2_State_Retrieve_Function retrieve, LV2_State_Handle stateHandle) const
{
    size_t size = 0;
    uint32_t type = 0, flags = 0;

    // A program preset carries no text; JUCE's client reads it first.
    if (retrieve (stateHandle, urids.program, &size, &type, &flags) != nullptr && type == urids.atomInt
        && size == sizeof (int32_t))
        return true;

    const auto* text = retrieve (stateHandle, urids.stateString, &size, &type, &flags);

    // JUCE's client refuses a missing or mistyped string itself.
    if (text == nullptr || type != urids.atomString)
        return true;

    juce::MemoryBlock blob;
    return decodeBase64Block (text, size, blob);
}

LV2_State_Status Lv2Instance::save (LV2_State_Store_Function store, LV2_State_Handle stateHandle,
                                    uint32_t flags, const LV2_Feature* const* features)
{
    auto* state = static_cast<const LV2_State_Interface*> (inner.extension_data (LV2_STATE__interface));
    return state != nullptr ? state->save (handle, store, stateHandle, flags, features) : LV2_STATE_ERR_UNKNOWN;
}

LV2_State_Status Lv2Instance::restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle stateHandle,
                                       uint32_t flags, const LV2_Feature* const* features)
{
    auto* state = static_cast<const LV2_State_Interface*> (inner.extension_data (LV2_STATE__interface));

    if (state == nullptr)
        return LV2_STATE_ERR_UNKNOWN;

    if (const auto status = restoreFactoryPreset (retrieve, stateHandle))
        return *status;

    // JUCE's client would allocate whatever the text's prefix claims (a
    // negative one throws). A damaged string leaves the state as it is.
    if (! stateStringIsIntact (retrieve, stateHandle))
        return LV2_STATE_ERR_UNKNOWN;

    return state->restore (handle, retrieve, stateHandle, flags, features);
}

std::optional<LV2_State_Status> Lv2Instance::restoreFactoryPreset (LV2_State_Retrieve_Function retrieve,
                                                                  LV2_State_Handle stateHandle)
{
    size_t size = 0;
    uint32_t type = 0, flags = 0;
    const auto* text = static_cast<const char*> (retrieve (stateHandle, urids.factoryPreset, &size, &type, &flags));

    if (text == nullptr)
        return {};

    if (type != urids.atomString)
        return LV2_STATE_ERR_BAD_TYPE;

    const auto name = juce::String::fromUTF8 (text, (int) strnlen (text, std::min<size_t> (size, 1024)));
    auto* ours = dynamic_cast<ZezAudioProcessor*> (&processor);

    // A name this version does not know leaves the state as it is. As the host's
    // program, so the editor's arrows go on from it.
    for (int i = 0; ours != nullptr && i < ours->state.getNumFactoryPresets(); ++i)
        if (ours->state.getFactoryPreset (i)->name == name)
            return ours->state.loadProgram (i + 1) ? LV2_STATE_SUCCESS : LV2_STATE_ERR_UNKNOWN;

    return LV2_STATE_ERR_UNKNOWN;
}

} // namespace quillon
