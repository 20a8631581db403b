#include "MessageThreadTimer.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace quillon
{

class MessageThreadTimer::Ticker : public juce::Timer
{
public:
    explicit Ticker (std::function<void()> f) : function (std::move (f)) {}

    void timerCallback() override
    {
        const std::lock_guard<std::mutex> lock (mutex);

        if (retired)
            return;

        callingThread = std::this_thread::get_id();
        function();
        callingThread = std::thread::id();
    }

    // Held around every call, so the owner can wait for one in progress.
    std::mutex mutex;
    const std::function<void()> function;
    bool retired = false;
    std::atomic<std::thread::id> callingThread {};
};

MessageThreadTimer::MessageThreadTimer (std::function<void()> function)
    : ticker (new Ticker (std::move (function)))
{
}

MessageThreadTimer::~MessageThreadTimer()
{
    // Inside its own call this thread holds the lock already.
    const auto insideOwnCall = ticker->callingThread.load() == std::this_thread::get_id();

    if (insideOwnCall)
    {
        ticker->retired = true;
    }
    else
    {
        const std::lock_guard<std::mutex> lock (ticker->mutex);
        ticker->retired = true;
    }

    ticker->stopTimer();

    // JUCE's timer thread may hold the ticker's address for a call it is about
    // to make: the ticker stays until the message thread has moved on.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr || (messageManager->isThisTheMessageThread() && ! insideOwnCall))
        delete ticker;
    else
        juce::MessageManager::callAsync ([owned = std::shared_ptr<Ticker> (ticker)] {});
}

void MessageThreadTimer::startTimer (int intervalMs)
{
    if (intervalMs >= 1)
        ticker->startTimer (intervalMs);
    else
        ticker->stopTimer();
}

void MessageThreadTimer::stopTimer()
{
    ticker->stopTimer();
}

int MessageThreadTimer::getTimerInterval() const noexcept
{
    return ticker->getTimerInterval();
}

} // namespace quillon
