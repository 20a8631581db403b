#include "QuitSignals.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    // Made once and never closed: a handler may still run after the watcher has gone.
    int signalPipe[2] = { -1, -1 };

    void writeQuitByte (int)
    {
        const auto savedErrno = errno;
        const char byte = 1;

        // Non-blocking: when the pipe is full, a quit is pending anyway.
        if (::write (signalPipe[1], &byte, 1) < 0) {}

        errno = savedErrno;
    }
}

QuitSignals::QuitSignals (std::function<void()> onQuitSignal)
{
    if (signalPipe[0] < 0 && ::pipe2 (signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    juce::LinuxEventLoop::registerFdCallback (signalPipe[0], [onQuitSignal] (int fd)
    {
        char bytes[64];

        while (::read (fd, bytes, sizeof (bytes)) > 0) {}

        onQuitSignal();
    });

    watching = true;

    // Replaces JUCE's own SIGINT handler, which quits without saving the plug-in state.
    for (const auto signalNumber : { SIGTERM, SIGINT, SIGHUP })
    {
        struct sigaction current {};
        ::sigaction (signalNumber, nullptr, &current);

        if (signalNumber == SIGHUP && current.sa_handler == SIG_IGN)
            continue;

        struct sigaction action {};
        action.sa_handler = writeQuitByte;
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction (signalNumber, &action, nullptr);
    }
}

QuitSignals::~QuitSignals()
{
    // The handlers stay: a signal during shutdown is dropped into the pipe, not fatal.
    if (watching)
        juce::LinuxEventLoop::unregisterFdCallback (signalPipe[0]);
}

#else

QuitSignals::QuitSignals (std::function<void()>) {}
QuitSignals::~QuitSignals() {}

#endif
