// The game's logging library: Logger_t formats a time-stamped line per level
// and sends it to the outputs its flags choose (a file, the debugger output, a
// log window, a message box, a stream). The log windows keep their own thread
// and their text but draw nothing on this platform.
#pragma once

#include <atomic>
#include <cstdarg>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <ostream>
#include <string>

class Exception_e {
public:
    explicit Exception_e(std::string message) : m_sMessage(std::move(message)) {}
    Exception_e(const Exception_e&) = default;
    virtual ~Exception_e() = default;
    virtual const char* What() const { return m_sMessage.c_str(); }

private:
    std::string m_sMessage;
};

class AbstractLogger_t {
public:
    AbstractLogger_t() = default;
    AbstractLogger_t(const AbstractLogger_t&) = delete;
    AbstractLogger_t& operator=(const AbstractLogger_t&) = delete;
    virtual void Retain() { ++m_nRefCount; }
    // Deletes the output when the last reference goes.
    virtual void Release() {
        if (m_nRefCount.fetch_sub(1) == 1)
            delete this;
    }

protected:
    virtual ~AbstractLogger_t() = default;
    std::atomic<int> m_nRefCount{1};
};

class FileLogger_t final : public AbstractLogger_t {
public:
    FileLogger_t() = default;
    // Deletes the named file (or, when that fails, empties it); the output
    // keeps its name.
    void Reset(const std::string& fileName);
    // Opens the stored (or given) name for appending.
    bool Open(const std::string* fileName = nullptr);
    void SetFileName(const std::string& fileName);
    bool WriteLine(const char* text);
    void Close();
    const std::string& GetFileName() const { return m_sFileName; }

private:
    ~FileLogger_t() override;
    bool m_bBuffered = false; // false: flushed after every line
    FILE* m_pFile = nullptr;
    std::string m_sFileName = "log.txt";
};

class WindowLogger_t final : public AbstractLogger_t {
public:
    // Thread messages of the log windows' thread.
    static constexpr unsigned MsgCreateWindow = 0x8001;
    static constexpr unsigned MsgDestroyWindow = 0x8002;

    WindowLogger_t() = default;
    void Append(const std::string& message, const char* prefix, unsigned level);
    void Show(bool show);
    void OpenWindow();
    void SetTitle(const std::string& title) { m_sTitle = title; }

    // What the window shows and whether it is there and visible.
    std::string GetText();
    bool HasWindow();
    bool IsVisible();
    // Every line feed not preceded by a carriage return becomes CR LF.
    static std::string ToWindowText(const std::string& message);
    // The number of live log windows.
    static int LiveWindows();

private:
    friend struct LogWindowThread;
    ~WindowLogger_t() override;
    bool CreateWindowOnThread();
    void DestroyWindowOnThread();
    void SignalEvent();
    void WaitEvent();

    // Manual-reset event: the window thread signals it after creating or
    // destroying this logger's window.
    std::mutex m_EventLock;
    std::condition_variable m_EventWake;
    bool m_bEventSet = false;

    std::recursive_mutex m_Section; // serialises appends
    std::atomic<bool> m_bWindow{false};
    std::atomic<bool> m_bVisible{false};
    std::string m_sText;
    std::string m_sTitle = "Shared log window";
};

class Logger_t {
public:
    enum Level : unsigned {
        LevelMessage = 1,
        LevelSysMessage = 2,
        LevelWarning = 4,
        LevelError = 8,
        LevelCriticalError = 16,
    };
    enum Output : unsigned {
        OutFile = 1,
        OutDebugger = 2,
        OutWindow = 4,
        OutSharedWindow = 8,
        OutMessageBox = 16,
        OutStream = 32,
    };
    static constexpr std::size_t LineSize = 1024; // the whole line with its terminator
    static constexpr std::size_t PrefixSize = 80;

    explicit Logger_t(const std::string& fileName);
    ~Logger_t();
    Logger_t(const Logger_t&) = delete;
    Logger_t& operator=(const Logger_t&) = delete;

    void WriteV(unsigned outputs, unsigned level, const char* format, va_list args);
    void Write(unsigned level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void WriteTo(unsigned outputs, unsigned level, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    void Message(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));

    static const char* LevelName(unsigned level);
    WindowLogger_t* GetWindow() { return m_pWindow; }
    FileLogger_t* GetFile() { return m_pFile; }

    // The clock of the line prefix; tests put a fixed time here (null: local time).
    using ClockFunction = void (*)(unsigned& hours, unsigned& minutes, unsigned& seconds);
    static ClockFunction SetClock(ClockFunction clock);

    unsigned m_nOutputs = OutFile;
    unsigned m_nLevelMask = 31;

private:
    static void CreateSharedWindowLogger();

    WindowLogger_t* m_pWindow = nullptr;
    FileLogger_t* m_pFile = nullptr;
    std::ostream* m_pStream = nullptr;
    // Lines from several threads (the lobby query writes the network log) are
    // written whole, one after the other.
    std::mutex m_Lock;
};

extern WindowLogger_t* g_SharedWindowLogger;
extern int g_LoggerCount;
