#include "TempOutputFile.h"
#include "OutputFileStream.h"
#include "SystemError.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    // Paths prepared before the files exist, so the handler only has to unlink.
    constexpr int maxPending = 4, maxPath = 4096;
    char pendingPaths[maxPending][maxPath];
    volatile std::sig_atomic_t pendingUsed[maxPending];

    extern "C" void removePendingAndDie (int signalNumber)
    {
        for (int i = 0; i < maxPending; ++i)
            if (pendingUsed[i] != 0)
                ::unlink (pendingPaths[i]);

        ::signal (signalNumber, SIG_DFL);
        ::raise (signalNumber);
    }

    int registerPending (const juce::File& f)
    {
        const auto* path = f.getFullPathName().toRawUTF8();
        if (std::strlen (path) >= (size_t) maxPath)
            return -1;

        for (int i = 0; i < maxPending; ++i)
        {
            if (pendingUsed[i] == 0)
            {
                std::strcpy (pendingPaths[i], path);
                pendingUsed[i] = 1;
                return i;
            }
        }
        return -1;
    }
}

TempOutputFile::TempOutputFile (const juce::File& t)
    : target (t),
      temp (t.getSiblingFile ("." + t.getFileName() + ".part-" + juce::String::toHexString (juce::Random().nextInt64())))
{
    slot = registerPending (temp);
}

TempOutputFile::~TempOutputFile()
{
    temp.deleteFile();
    if (slot >= 0)
        pendingUsed[slot] = 0;
}

std::unique_ptr<juce::OutputStream> TempOutputFile::createStream()
{
    const auto fd = ::open (temp.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        errorNumber = errno;
        return {};
    }
    return std::make_unique<OutputFileStream> (fd, errorNumber);
}

bool TempOutputFile::commit()
{
    if (errorNumber != 0)
        return false;
    if (::rename (temp.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        errorNumber = errno;
        return false;
    }
    return true;
}

juce::String TempOutputFile::error() const
{
    return errorNumber != 0 ? describeSystemError (errorNumber) : juce::String();
}

void removeTempOutputsOnSignals()
{
    for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP })
    {
        struct sigaction previous {};
        // A signal the caller chose to ignore (nohup, a background job) stays ignored.
        if (::sigaction (signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;

        struct sigaction action {};
        action.sa_handler = removePendingAndDie;
        sigemptyset (&action.sa_mask);
        ::sigaction (signalNumber, &action, nullptr);
    }

    ::signal (SIGXFSZ, SIG_IGN);
}
