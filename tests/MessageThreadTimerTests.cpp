// The processor's timers (level meters, tempo holder) are destroyed on
// whatever thread the host frees the plug-in on, while the message thread
// may be calling them. This thread is JUCE's message thread here.

#include "framework/BPMAndTimeSignature.h"
#include "framework/LevelMeter.h"
#include "framework/MessageThreadTimer.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using quillon::MessageThreadTimer;
using namespace std::chrono_literals;

namespace
{
    using Clock = std::chrono::steady_clock;

    bool waitFor (const std::function<bool()>& done, Clock::duration limit)
    {
        const auto deadline = Clock::now() + limit;
        while (! done() && Clock::now() < deadline)
            std::this_thread::sleep_for (1ms);
        return done();
    }

    /** Runs the message loop until done() holds or ten seconds have passed. */
    bool dispatchUntil (const std::function<bool()>& done)
    {
        const auto deadline = Clock::now() + 10s;
        while (! done() && Clock::now() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        return done();
    }

    void dispatchFor (Clock::duration time)
    {
        const auto end = Clock::now() + time;
        dispatchUntil ([end] { return Clock::now() >= end; });
    }

    struct CallProbe : quillon::LevelMeter::Listener, quillon::BPMAndTimeSignature::Listener
    {
        std::function<void()> onCall;
        void levelsChanged (float, float) override { onCall(); }
        void tempoChanged (double, int, int) override { onCall(); }
    };

    /** A timer's owner with the probe listening and news for its next tick; make returns its deleter. */
    struct TimedOwner
    {
        const char* name;
        std::function<std::function<void()> (CallProbe&)> make;
    };

    const TimedOwner timedOwners[] {
        { "LevelMeter", [] (CallProbe& probe) -> std::function<void()>
          {
              auto* meter = new quillon::LevelMeter ("m");
              meter->addListener (&probe);
              const std::vector<float> block (quillon::LevelMeter::blockSize + 1, 0.5f);
              meter->pushSamples (block.data(), block.data(), (int) block.size());
              return [meter] { delete meter; };
          } },
        { "BPMAndTimeSignature", [] (CallProbe& probe) -> std::function<void()>
          {
              auto* tempo = new quillon::BPMAndTimeSignature();
              tempo->addListener (&probe);
              tempo->changed = true;
              return [tempo] { delete tempo; };
          } },
    };
}

TEST (MessageThreadTimer, OwnersFreedOnAHostThreadWaitForTheCallInProgressAndGetNoMore)
{
    for (const auto& owner : timedOwners)
    {
        SCOPED_TRACE (owner.name);
        CallProbe probe;
        std::atomic<int> calls { 0 };
        std::atomic<bool> destroying { false }, destroyed { false }, destroyedDuringCall { false };

        // The first tick holds the message thread until the host thread is
        // destroying the owner, then long enough for a destructor that does
        // not wait to have returned.
        probe.onCall = [&]
        {
            if (++calls > 1)
                return;
            waitFor ([&] { return destroying.load(); }, 10s);
            waitFor ([&] { return destroyed.load(); }, 500ms);
            destroyedDuringCall = destroyed.load();
        };

        auto destroy = owner.make (probe);
        std::thread host ([&]
        {
            waitFor ([&] { return calls.load() > 0; }, 10s);
            destroying = true;
            destroy();
            destroyed = true;
        });

        EXPECT_TRUE (dispatchUntil ([&] { return destroyed.load(); }));
        host.join();
        EXPECT_EQ (calls.load(), 1) << "the timer never called, or called again";
        EXPECT_FALSE (destroyedDuringCall.load()) << "the owner was gone while its timer was still calling it";

        dispatchFor (300ms);
        EXPECT_EQ (calls.load(), 1) << "called after its owner was destroyed";
    }
}

TEST (MessageThreadTimer, CallsOnTheMessageThreadUntilStopped)
{
    std::atomic<int> calls { 0 }, offThread { 0 };
    MessageThreadTimer timer ([&]
    {
        ++calls;
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++offThread;
    });

    EXPECT_EQ (timer.getTimerInterval(), 0);
    timer.startTimer (5);
    EXPECT_EQ (timer.getTimerInterval(), 5);
    EXPECT_TRUE (dispatchUntil ([&] { return calls.load() >= 3; }));
    EXPECT_EQ (offThread.load(), 0);

    timer.startTimer (0);
    EXPECT_EQ (timer.getTimerInterval(), 0);
    const auto stoppedAt = calls.load();
    dispatchFor (100ms);
    EXPECT_EQ (calls.load(), stoppedAt);
}

TEST (MessageThreadTimer, MayBeDestroyedFromItsOwnCallOrWhileTheMessageThreadIsBusy)
{
    int calls = 0;
    std::unique_ptr<MessageThreadTimer> timer;
    timer = std::make_unique<MessageThreadTimer> ([&]
    {
        ++calls;
        timer.reset();
    });
    timer->startTimer (1);
    EXPECT_TRUE (dispatchUntil ([&] { return timer == nullptr; }));
    dispatchFor (50ms);
    EXPECT_EQ (calls, 1);

    // This thread, the message thread, waits for the host thread: the
    // destructor must not wait for it in turn.
    auto running = std::make_unique<MessageThreadTimer> ([] {});
    running->startTimer (1);
    std::thread host ([&running] { running.reset(); });
    host.join();
    dispatchFor (50ms);
}
