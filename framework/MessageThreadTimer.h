#pragma once

#include <functional>

namespace quillon
{

/**
    Calls a function on the message thread at an interval, as juce::Timer does,
    but may be destroyed on any thread: once the destructor has returned, the
    function is not running and never runs again.

    A juce::Timer destroyed on a host thread is not safe: JUCE's timer thread
    takes the timer from its list and lets go of its lock before calling it,
    so the call can land while the timer is being destroyed, or after.

    The destructor waits for a call in progress on the message thread, so the
    function must never wait for a thread that may destroy its owner. Destroyed
    from inside its own function it returns at once (the owner must then not be
    touched after it). The juce::Timer itself goes later, on the message thread.
*/
class MessageThreadTimer
{
public:
    explicit MessageThreadTimer (std::function<void()> function);
    ~MessageThreadTimer();

    /** Any thread. The first call comes after intervalMs; below 1 ms it stops. */
    void startTimer (int intervalMs);
    /** Any thread. A call already in progress still runs to its end. */
    void stopTimer();
    /** The interval in milliseconds; 0 while stopped. */
    int getTimerInterval() const noexcept;

    MessageThreadTimer (const MessageThreadTimer&) = delete;
    MessageThreadTimer& operator= (const MessageThreadTimer&) = delete;

private:
    class Ticker;
    Ticker* const ticker;
};

} // namespace quillon
