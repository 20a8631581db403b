// JUCE's standalone application, except that with no audio device chosen by
// the user it opens a running JACK server (or PipeWire's JACK) rather than
// ALSA, as Linux musicians expect; that its settings file lives in the product
// folder, is taken over once from where earlier versions kept it, and is
// checked before JUCE reads it; and that a quit signal saves the settings as
// closing the window does. Window, settings file format and dialog are JUCE's.

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "JackDevice.h"
#include "QuitSignals.h"
#include "SettingsFilePlace.h"

class KT40StandaloneApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });

        // PropertiesFile reads its file as it is made: the check comes first.
        settings = std::make_unique<juce::PropertiesFile> (chooseSettingsFile (getStandaloneSettingsFile(),
                                                                               getEarlierStandaloneSettingsFile()),
                                                           juce::PropertiesFile::Options());

        // A device the user chose in the settings is stored and wins over this
        // preference; JUCE stores nothing for a device it picked by default.
        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings.get(),
            false,
            findRunningJackDevice());

        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        mainWindow = nullptr;

        if (settings != nullptr)
            settings->saveIfNeeded();

        quitSignals = nullptr;
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, []
            {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    std::unique_ptr<juce::PropertiesFile> settings;
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};

JUCE_CREATE_APPLICATION_DEFINE (KT40StandaloneApplication)
