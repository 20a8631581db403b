#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "DisplayConnectionGuard.h"

#if JUCE_LINUX
 #include <atomic>
 #include <dlfcn.h>
#endif

#include <mutex>

namespace quillon
{

#if JUCE_LINUX

namespace
{
    using IoErrorHandler = int (*) (::Display*);
    using ExitHandler = void (*) (::Display*, void*);
    using SetIoErrorHandler = IoErrorHandler (*) (IoErrorHandler);
    using SetExitHandler = void (*) (::Display*, ExitHandler, void*);

    std::atomic<::Display*> guardedDisplay { nullptr };
    std::atomic<IoErrorHandler> previousHandler { nullptr };
    std::atomic<bool> connectionLost { false };

    // Xlib's default handler exits by itself, so ours must return for JUCE's display.
    int onIoError (::Display* display)
    {
        if (display == guardedDisplay.load())
            return 0;

        const auto previous = previousHandler.load();
        return previous != nullptr ? previous (display) : 0;
    }

    // Closes JUCE's lost display once no window of ours is on it; later calls
    // find no X server, as in a host without a display.
    void closeLostDisplay (::Display* display)
    {
        if (juce::ComponentPeer::getNumPeers() > 0)
        {
            juce::Timer::callAfterDelay (500, [display] { closeLostDisplay (display); });
            return;
        }

        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

        if (windowSystem == nullptr || windowSystem->getDisplay() != display)
            return;

        // JUCE stops polling the socket itself when it closes the display.
        juce::LinuxEventLoop::registerFdCallback (ConnectionNumber (display), [] (int) {});
        guardedDisplay = nullptr;
        juce::XWindowSystem::deleteInstance();
    }

    // Xlib has marked the display dead and its calls now return at once. Its
    // socket stays readable for ever, so JUCE must stop polling it. Xlib also
    // leaves the display locked by this thread, the message thread, so only
    // this thread may close it: JUCE's shutdown elsewhere would wait for ever.
    void onConnectionLost (::Display* display, void*)
    {
        connectionLost = true;
        juce::LinuxEventLoop::unregisterFdCallback (ConnectionNumber (display));
        juce::MessageManager::callAsync ([display] { closeLostDisplay (display); });
    }

    // Someone replaced our handler after us and may still call it: this code must stay loaded.
    void keepModuleLoaded()
    {
        Dl_info info {};

        if (dladdr (reinterpret_cast<void*> (&onIoError), &info) != 0 && info.dli_fname != nullptr)
            dlopen (info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }

    template <typename Function>
    Function symbol (void* library, const char* name)
    {
        return reinterpret_cast<Function> (dlsym (library, name));
    }
}

DisplayConnectionGuard::DisplayConnectionGuard() = default;

void DisplayConnectionGuard::guardJuceDisplay()
{
    if (juce::JUCEApplicationBase::isStandaloneApp())
        return;

    const std::lock_guard<std::mutex> lock (mutex);
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr || display == guardedDisplay.load())
        return;

    if (xlib == nullptr)
    {
        // JUCE loaded Xlib already; this only takes a reference.
        xlib = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);

        if (xlib == nullptr)
            return;

        // Per-display exit handlers came with libX11 1.7; without them Xlib always exits.
        if (symbol<SetExitHandler> (xlib, "XSetIOErrorExitHandler") == nullptr
            || symbol<SetIoErrorHandler> (xlib, "XSetIOErrorHandler") == nullptr)
        {
            dlclose (xlib);
            xlib = nullptr;
            return;
        }

        previousHandler = symbol<SetIoErrorHandler> (xlib, "XSetIOErrorHandler") (onIoError);
    }

    symbol<SetExitHandler> (xlib, "XSetIOErrorExitHandler") (display, onConnectionLost, nullptr);
    connectionLost = false;
    guardedDisplay = display;
}

DisplayConnectionGuard::~DisplayConnectionGuard()
{
    if (xlib == nullptr)
        return;

    auto* display = guardedDisplay.exchange (nullptr);
    const auto setIoErrorHandler = symbol<SetIoErrorHandler> (xlib, "XSetIOErrorHandler");
    const auto current = setIoErrorHandler (previousHandler.load());

    if (current != onIoError)
    {
        setIoErrorHandler (current);
        keepModuleLoaded();
    }

    // JUCE may close the display after us; until then a lost connection exits as Xlib's default.
    // A lost display is left alone: Xlib still holds its lock.
    if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
        if (! connectionLost.load() && display != nullptr && windowSystem->getDisplay() == display)
            symbol<SetExitHandler> (xlib, "XSetIOErrorExitHandler") (display, nullptr, nullptr);

    dlclose (xlib);
}

#else
// Only Xlib ends a process over a lost display.
DisplayConnectionGuard::DisplayConnectionGuard() = default;
DisplayConnectionGuard::~DisplayConnectionGuard() = default;
void DisplayConnectionGuard::guardJuceDisplay() {}
#endif

} // namespace quillon
