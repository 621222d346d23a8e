// The path worker's thread: it sleeps on its wake event, answers the queued
// path requests while any remain, and waits with a time-out when a pass
// answered nothing, so waiting requests never make it spin.
#include "Simulation/Core/BL_ProcessWorker.h"

#include <chrono>

#include "Foundation/Profile/BL_GameSettings.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"

namespace {
// hardware_concurrency may return 0 when the count is unknown; that also means no thread.
bool WorkerWanted() {
    return std::thread::hardware_concurrency() > 1 && g_GameSettings.PathWorkerEnabled != 0;
}
} // namespace

BLProcessWorker::BLProcessWorker() : BLProcessWorker(WorkerWanted()) {}

BLProcessWorker::BLProcessWorker(bool withThread) {
    if (!withThread) {
        m_Flags = NoThread;
        return;
    }
    // Started in the body, once all members are constructed, because ThreadProc uses the flags and
    // mutexes at once.
    m_Thread = std::thread(&BLProcessWorker::ThreadProc, this);
}

BLProcessWorker::~BLProcessWorker() {
    Shutdown();
}

// The mutex is recursive, so a thread may nest its locks with as many unlocks. NoThread is set
// only in the constructor, so a pair agrees on whether to lock.
void BLProcessWorker::Lock() {
    if (HasThread())
        m_Lock.lock();
}

void BLProcessWorker::Unlock() {
    if (HasThread())
        m_Lock.unlock();
}

void BLProcessWorker::Wake() {
    if (!HasThread())
        return;
    {
        // Setting the flag under the mutex keeps a wake from being lost between the worker's check
        // and its sleep. Several wakes before the next wait count as one.
        std::lock_guard lock(m_WakeMutex);
        m_bWake = true;
    }
    m_WakeSignal.notify_one();
}

void BLProcessWorker::WaitForWake(bool withTimeout) {
    std::unique_lock lock(m_WakeMutex);
    if (withTimeout)
        m_WakeSignal.wait_for(lock, std::chrono::milliseconds(IdleWaitMilliseconds),
                              [this] { return m_bWake; });
    else
        m_WakeSignal.wait(lock, [this] { return m_bWake; });
    m_bWake = false;
}

void BLProcessWorker::EnablePathTask(AnswerFunction answer, PendingFunction pending) {
    {
        std::lock_guard lock(m_TaskMutex);
        m_Answer = std::move(answer);
        m_Pending = std::move(pending);
        m_bTaskEnabled = true;
    }
    Wake();
}

bool BLProcessWorker::AnswersPaths() const {
    if (!HasThread())
        return false;
    std::lock_guard lock(m_TaskMutex);
    return m_bTaskEnabled;
}

// Turning the task off first stops new passes, then the wait lasts as long as the running one.
// Calling this from the task itself would wait forever.
void BLProcessWorker::DisablePathTask() {
    std::unique_lock lock(m_TaskMutex);
    m_bTaskEnabled = false;
    // A pass under way still uses the work; it ends on its own.
    while (!m_TaskDone.wait_for(lock, std::chrono::seconds(5), [this] { return !m_bTaskRunning; }))
        BL_Util::GetPathLog().Warning("Still waiting for the path worker to end its pass");
    m_Answer = nullptr;
    m_Pending = nullptr;
}

void BLProcessWorker::ThreadProc() {
    bool idle = false;
    while (!(m_Flags.load() & Exit)) {
        WaitForWake(idle);
        idle = false;
        for (;;) {
            const std::uint32_t flags = m_Flags.load();
            if (flags & Exit)
                break;
            if (flags & StopAsked) {
                // StopAsked is not cleared, so later wakes end here too; the thread sleeps on
                // until Exit.
                m_Flags.fetch_or(Stopped);
                break;
            }
            AnswerFunction answer;
            PendingFunction pending;
            {
                // The work is copied under the mutex but runs outside it, so other callers are not
                // held up by a long pass. m_bTaskRunning makes DisablePathTask wait meanwhile.
                std::lock_guard lock(m_TaskMutex);
                if (!m_bTaskEnabled)
                    break;
                m_bTaskRunning = true;
                answer = m_Answer;
                pending = m_Pending;
            }
            const int answered = answer ? answer() : 0;
            const bool remain = pending && pending();
            {
                std::lock_guard lock(m_TaskMutex);
                m_bTaskRunning = false;
            }
            m_TaskDone.notify_all();
            ++m_iPasses;
            if (!remain)
                break;
            // A pass that answered some requests and left others is followed by the next at once;
            // one that answered none waits up to IdleWaitMilliseconds.
            if (answered == 0) {
                // Requests remain but wait (an attack pause): look again later.
                idle = true;
                break;
            }
        }
    }
}

void BLProcessWorker::AskStop() {
    if (!HasThread())
        return;
    m_Flags.fetch_or(StopAsked);
    Wake();
}

// Returns once the thread has seen the request between passes, so it must not be called from the
// path task.
void BLProcessWorker::RequestStop() {
    if (!HasThread())
        return;
    AskStop();
    while (!(m_Flags.load() & Stopped) && m_Thread.joinable()) {
        Wake();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // A thread that is ending may leave without setting Stopped.
        if (m_Flags.load() & Exit)
            break;
    }
}

// Exit is set before the wake so that the woken thread sees it. A running pass finishes first, and
// a second call finds nothing to join.
void BLProcessWorker::Shutdown() {
    if (!HasThread() || !m_Thread.joinable())
        return;
    m_Flags.fetch_or(Exit);
    {
        std::lock_guard lock(m_WakeMutex);
        m_bWake = true;
    }
    m_WakeSignal.notify_one();
    m_Thread.join();
}
