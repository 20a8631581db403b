#include "JackDevice.h"

#include <juce_audio_devices/juce_audio_devices.h>

juce::String findRunningJackDevice()
{
    // JUCE loads libjack when it scans: without the library or a server there are no devices.
    std::unique_ptr<juce::AudioIODeviceType> jack (juce::AudioIODeviceType::createAudioIODeviceType_JACK());

    if (jack == nullptr)
        return {};

    jack->scanForDevices();
    const auto outputs = jack->getDeviceNames (false);

    // jackd calls the sound card "system"; PipeWire names its clients after the hardware.
    if (outputs.contains ("system"))
        return "system";

    return outputs[jack->getDefaultDeviceIndex (false)];
}
