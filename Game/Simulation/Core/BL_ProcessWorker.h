// The path worker: a second thread that answers the logic core's path
// requests while the main thread runs the match. Its lock also guards the
// global unit list. Without a worker (one processor, or the settings switch
// off) the frame loop answers the requests itself.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

class BLProcessWorker {
public:
    enum Flags : std::uint32_t { NoThread = 1, Stopped = 2, StopAsked = 4, Exit = 8 };
    // The path task: answers requests and tells how many it answered; the
    // second tells whether requests remain.
    using AnswerFunction = std::function<int()>;
    using PendingFunction = std::function<bool()>;

    // With a thread when the machine has more than one processor and the
    // settings switch is on.
    BLProcessWorker();
    explicit BLProcessWorker(bool withThread);
    virtual ~BLProcessWorker();
    BLProcessWorker(const BLProcessWorker&) = delete;
    BLProcessWorker& operator=(const BLProcessWorker&) = delete;

    virtual bool HasThread() const { return !(m_Flags.load() & NoThread); }
    virtual void Lock();
    virtual void Unlock();

    void Wake();
    // The path task on (with its work) or off; switching off waits until a
    // pass under way has ended, so the work's owner may go afterwards.
    void EnablePathTask(AnswerFunction answer, PendingFunction pending);
    void DisablePathTask();
    // Whether the thread answers path requests now.
    bool AnswersPaths() const;
    // After it the worker answers no more requests.
    void RequestStop();
    // The same request without waiting: the thread stops after its pass.
    void AskStop();
    // Ends the thread and waits for it.
    void Shutdown();
    std::uint32_t GetFlags() const { return m_Flags.load(); }
    int PassCount() const { return m_iPasses.load(); }

    // How long an idle pass waits for a wake before it looks again at
    // requests that are waiting (for instance for an attack pause).
    static constexpr int IdleWaitMilliseconds = 10;

private:
    void ThreadProc();
    void WaitForWake(bool withTimeout);

    std::thread m_Thread;
    std::atomic<std::uint32_t> m_Flags{0};
    std::atomic<int> m_iPasses{0};
    std::recursive_mutex m_Lock;
    // The wake event (manual reset).
    std::mutex m_WakeMutex;
    std::condition_variable m_WakeSignal;
    bool m_bWake = false;
    // Task 0: enabled, and done while no pass of it runs.
    mutable std::mutex m_TaskMutex;
    std::condition_variable m_TaskDone;
    bool m_bTaskEnabled = false;
    bool m_bTaskRunning = false;
    AnswerFunction m_Answer;
    PendingFunction m_Pending;
};
