#pragma once

#include <functional>

/**
    Answers SIGTERM, SIGINT and SIGHUP (a session manager, a terminal, a
    closed terminal) by calling onQuitSignal on the message thread, so the
    Standalone saves its settings and quits as when its window is closed
    instead of dying unsaved. The handler only writes a byte to a pipe that
    the message loop watches. A hang-up ignored from the start (nohup) stays
    ignored. Create it on the message thread once the message loop exists;
    Linux only, elsewhere it does nothing.
*/
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuitSignal);
    ~QuitSignals();

    QuitSignals (const QuitSignals&) = delete;
    QuitSignals& operator= (const QuitSignals&) = delete;

private:
    [[maybe_unused]] bool watching = false;
};
