// The logging library: the line format and output dispatch of Logger_t, the
// file output, and the log windows with their one shared thread that creates
// and destroys them on request (thread messages 0x8001 and 0x8002).
#include "Foundation/Support/Logger.h"

#include <ctime>
#include <deque>
#include <thread>

#include "System/Win32.h"
#include "System/Win32Files.h"

// Turns a printf-style message into one stamped line and hands it, under the logger's lock, to the
// outputs whose flags are set. The writing methods all end in WriteV, which throws after a
// critical error has gone out. A log window is a text buffer plus flags; one shared thread creates
// and destroys them, started by OpenWindow when none runs, while the caller blocks on the logger's
// own event until the request is done. The first Logger_t creates the shared window logger and the
// last one releases it.
WindowLogger_t* g_SharedWindowLogger = nullptr;
int g_LoggerCount = 0;

namespace {

// Covers the count together with creating and releasing the shared window logger, so two loggers
// starting at once cannot both create it.
std::mutex LoggerCountLock;

void LocalClock(unsigned& hours, unsigned& minutes, unsigned& seconds) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    hours = static_cast<unsigned>(local.tm_hour);
    minutes = static_cast<unsigned>(local.tm_min);
    seconds = static_cast<unsigned>(local.tm_sec);
}

std::atomic<Logger_t::ClockFunction> Clock{LocalClock};

} // namespace

// ---- The log windows' thread ------------------------------------------------------------

struct LogWindowThread {
    struct Request {
        unsigned Message;
        WindowLogger_t* Logger;
    };

    // Guards the queue, the thread handle, Running and LiveWindows. It is not recursive, so code
    // holding it must not call Post or the window handlers.
    std::mutex Lock;
    std::condition_variable Wake;
    std::deque<Request> Queue;
    std::thread Thread;
    bool Running = false;
    int LiveWindows = 0;

    ~LogWindowThread() {
        // A window still open at process exit: its thread ends with the process.
        if (Thread.joinable())
            Thread.detach();
    }

    static LogWindowThread& Get() {
        static LogWindowThread state;
        return state;
    }

    void Post(unsigned message, WindowLogger_t* logger) {
        std::lock_guard<std::mutex> hold(Lock);
        Queue.push_back({message, logger});
        Wake.notify_one();
    }

    // Creates the first logger's window, then serves requests while any log
    // window lives.
    void Run(WindowLogger_t* first) {
        if (!first->CreateWindowOnThread()) {
            std::lock_guard<std::mutex> hold(Lock);
            Running = false;
            return;
        }
        std::unique_lock<std::mutex> hold(Lock);
        while (LiveWindows > 0) {
            Wake.wait(hold, [this] { return !Queue.empty(); });
            const Request request = Queue.front();
            Queue.pop_front();
            // The handlers take Lock themselves to change LiveWindows, so holding it here would
            // deadlock.
            hold.unlock();
            if (request.Message == WindowLogger_t::MsgCreateWindow)
                request.Logger->CreateWindowOnThread();
            else if (request.Message == WindowLogger_t::MsgDestroyWindow)
                request.Logger->DestroyWindowOnThread();
            hold.lock();
        }
        Running = false;
    }
};

// ---- Window output -------------------------------------------------------------------------

WindowLogger_t::~WindowLogger_t() {
    LogWindowThread& thread = LogWindowThread::Get();
    if (!m_bWindow)
        return;
    // The request carries a bare pointer to this logger, so destruction cannot go on until the
    // thread has handled it and signalled.
    thread.Post(MsgDestroyWindow, this);
    WaitEvent();
    // The last window gone, the thread ends: wait for it.
    std::unique_lock<std::mutex> hold(thread.Lock);
    if (thread.LiveWindows == 0 && thread.Thread.joinable()) {
        // Moved out under the lock but joined after it is released, because Run needs that lock to
        // re-check LiveWindows and finish.
        std::thread finished = std::move(thread.Thread);
        hold.unlock();
        finished.join();
    }
}

void WindowLogger_t::SignalEvent() {
    std::lock_guard<std::mutex> hold(m_EventLock);
    m_bEventSet = true;
    // Notifying under the lock keeps the waiter from returning, and possibly destroying the
    // logger, while this call still uses the condition variable.
    m_EventWake.notify_all();
}

void WindowLogger_t::WaitEvent() {
    std::unique_lock<std::mutex> hold(m_EventLock);
    m_EventWake.wait(hold, [this] { return m_bEventSet; });
    // The waiter clears the flag, so the next wait blocks until a new signal; a signal sent before
    // the wait starts is kept, not lost.
    m_bEventSet = false;
}

// The window state is atomic rather than under the append lock: an append
// that opens the window waits for this thread while holding that lock.
bool WindowLogger_t::CreateWindowOnThread() {
    if (!m_bWindow.exchange(true)) {
        std::lock_guard<std::mutex> count(LogWindowThread::Get().Lock);
        ++LogWindowThread::Get().LiveWindows;
    }
    SignalEvent();
    return true;
}

void WindowLogger_t::DestroyWindowOnThread() {
    m_bVisible = false;
    // Counts down only if there was a window. The count must drop before the signal, because the
    // destructor reads LiveWindows right after its wait.
    if (m_bWindow.exchange(false)) {
        std::lock_guard<std::mutex> count(LogWindowThread::Get().Lock);
        --LogWindowThread::Get().LiveWindows;
    }
    SignalEvent();
}

void WindowLogger_t::OpenWindow() {
    if (m_bWindow) {
        m_bVisible = true;
        return;
    }
    LogWindowThread& thread = LogWindowThread::Get();
    std::unique_lock<std::mutex> hold(thread.Lock);
    if (thread.Running) {
        // Queued by hand rather than through Post, which would lock the same mutex again.
        thread.Queue.push_back({MsgCreateWindow, this});
        thread.Wake.notify_one();
        hold.unlock();
        WaitEvent();
        return;
    }
    // The handle of a finished thread may still be joinable; it must be joined, since destroying a
    // joinable std::thread terminates the program.
    std::thread previous = std::move(thread.Thread);
    thread.Running = true;
    hold.unlock();
    if (previous.joinable())
        previous.join();
    std::thread started([this, &thread] { thread.Run(this); });
    WaitEvent();
    hold.lock();
    thread.Thread = std::move(started);
}

std::string WindowLogger_t::ToWindowText(const std::string& message) {
    std::string out;
    out.reserve(message.size() + 8);
    for (std::size_t i = 0; i < message.size(); ++i) {
        // For example "a\nb" becomes "a\r\nb", while "a\r\nb" stays as it is. The i == 0 test
        // keeps the look-back inside the string.
        if (message[i] == '\n' && (i == 0 || message[i - 1] != '\r'))
            out += '\r';
        out += message[i];
    }
    return out;
}

void WindowLogger_t::Append(const std::string& message, const char* prefix, unsigned /*level*/) {
    // Held through OpenWindow, so another thread's append waits until the window exists, and
    // prefix and message go into the text together.
    std::lock_guard<std::recursive_mutex> hold(m_Section);
    const std::string text = ToWindowText(message);
    if (!m_bWindow)
        OpenWindow();
    // The level's colour would be applied here; nothing is drawn.
    if (prefix)
        m_sText += prefix;
    m_sText += text;
}

void WindowLogger_t::Show(bool show) {
    if (show && !m_bWindow)
        OpenWindow();
    m_bVisible = show && m_bWindow;
}

std::string WindowLogger_t::GetText() {
    std::lock_guard<std::recursive_mutex> hold(m_Section);
    return m_sText;
}

bool WindowLogger_t::HasWindow() {
    return m_bWindow;
}

bool WindowLogger_t::IsVisible() {
    return m_bVisible;
}

int WindowLogger_t::LiveWindows() {
    LogWindowThread& thread = LogWindowThread::Get();
    std::lock_guard<std::mutex> hold(thread.Lock);
    return thread.LiveWindows;
}

// ---- File output --------------------------------------------------------------------------

FileLogger_t::~FileLogger_t() {
    Close();
}

void FileLogger_t::Close() {
    if (m_pFile) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
}

void FileLogger_t::Reset(const std::string& fileName) {
    Close();
    // A read-only attribute would make the delete fail, so it is cleared first.
    SetFileAttributesA(fileName.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileA(fileName.c_str())) {
        if (FILE* file = Platform::OpenFile(fileName.c_str(), "w"))
            std::fclose(file);
    }
}

bool FileLogger_t::Open(const std::string* fileName) {
    if (fileName) {
        if (fileName->empty())
            return false;
        m_sFileName = *fileName;
    }
    Close();
    if (m_sFileName.empty())
        return false;
    m_pFile = Platform::OpenFile(m_sFileName.c_str(), "a");
    return m_pFile != nullptr;
}

void FileLogger_t::SetFileName(const std::string& fileName) {
    // Setting the stored name again opens nothing: with the default "log.txt" the file is opened
    // by the first WriteLine.
    if (fileName == m_sFileName)
        return;
    Close();
    m_sFileName = fileName;
    Open();
}

bool FileLogger_t::WriteLine(const char* text) {
    if (!m_pFile && !Open())
        return false;
    const bool written = std::fputs(text, m_pFile) >= 0;
    if (!m_bBuffered)
        std::fflush(m_pFile);
    return written;
}

// ---- Front end --------------------------------------------------------------------------------

Logger_t::ClockFunction Logger_t::SetClock(ClockFunction clock) {
    return Clock.exchange(clock ? clock : LocalClock);
}

const char* Logger_t::LevelName(unsigned level) {
    switch (level) {
    case LevelMessage:
        return "Message";
    case LevelSysMessage:
        return "SysMessage";
    case LevelWarning:
        return "Warning";
    case LevelError:
        return "Erorr"; // the name every log of the game has always carried
    case LevelCriticalError:
        return "CriticalError";
    default:
        return "Unknown";
    }
}

void Logger_t::CreateSharedWindowLogger() {
    g_SharedWindowLogger = new WindowLogger_t;
}

Logger_t::Logger_t(const std::string& fileName) {
    {
        std::lock_guard<std::mutex> hold(LoggerCountLock);
        if (g_LoggerCount == 0)
            CreateSharedWindowLogger();
        ++g_LoggerCount;
    }
    m_pFile = new FileLogger_t;
    m_pWindow = new WindowLogger_t;
    m_pWindow->SetTitle("");
    // The old contents go first, since SetFileName may open the file for appending at once.
    m_pFile->Reset(fileName);
    m_pFile->SetFileName(fileName);
}

Logger_t::~Logger_t() {
    {
        std::lock_guard<std::mutex> hold(LoggerCountLock);
        if (--g_LoggerCount == 0 && g_SharedWindowLogger) {
            g_SharedWindowLogger->Release();
            g_SharedWindowLogger = nullptr;
        }
    }
    m_pWindow->Release();
    m_pFile->Release();
}

void Logger_t::WriteV(unsigned outputs, unsigned level, const char* format, va_list args) {
    // Filtered lines return here, before anything is formatted, so a masked critical error does
    // not throw.
    if (outputs == 0 || (level & m_nLevelMask) == 0)
        return;
    unsigned hours = 0, minutes = 0, seconds = 0;
    Clock.load()(hours, minutes, seconds);
    char prefix[PrefixSize];
    std::snprintf(prefix, sizeof prefix, "%s [%02u:%02u:%02u]: ", LevelName(level), hours, minutes,
                  seconds);
    // The line is cut to fit 1024 characters, line feed and terminator included.
    char line[LineSize];
    const int prefixLength = std::snprintf(line, sizeof line, "%s", prefix);
    // One byte is held back for the line feed. With the 20-character prefix "Warning [09:05:07]: "
    // room is 1024 - 20 - 1 = 1003, so the message holds at most 1002 characters, the line feed
    // lands at index 1022 and the terminator at 1023.
    const std::size_t room = sizeof line - static_cast<std::size_t>(prefixLength) - 1;
    const int formatted = std::vsnprintf(line + prefixLength, room, format ? format : "", args);
    // vsnprintf returns the length the full text would have had, so a long message needs the clamp
    // below; a negative result, a formatting error, counts as an empty message.
    std::size_t messageLength = formatted < 0 ? 0 : static_cast<std::size_t>(formatted);
    if (messageLength > room - 1)
        messageLength = room - 1;
    const std::string message(line + prefixLength, messageLength);
    std::size_t end = static_cast<std::size_t>(prefixLength) + messageLength;
    line[end++] = '\n';
    line[end] = '\0';

    // One lock over all the outputs keeps this logger's lines in the same order in each; it stays
    // held during MessageBoxA too.
    std::lock_guard<std::mutex> hold(m_Lock);
    if (outputs & OutFile)
        m_pFile->WriteLine(line);
    if (outputs & OutDebugger)
        OutputDebugStringA(line);
    if ((outputs & OutWindow) && m_pWindow)
        m_pWindow->Append(message + "\n", prefix, level);
    if ((outputs & OutSharedWindow) && g_SharedWindowLogger)
        g_SharedWindowLogger->Append(message + "\n", prefix, level);
    if (outputs & OutMessageBox)
        MessageBoxA(nullptr, line, LevelName(level), MB_OK);
    if (outputs & OutStream) {
        if (!m_pStream)
            throw Exception_e("Logger_t: Object std::ostream isn't specified, but used!");
        *m_pStream << line;
    }
    // Thrown only once the chosen outputs have the line; the exception's text is the whole line,
    // prefix and line feed included.
    if (level == LevelCriticalError)
        throw Exception_e(line);
}

void Logger_t::Write(unsigned level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    try {
        WriteV(m_nOutputs, level, format, args);
    } catch (...) {
        // WriteV throws on a critical error or a missing stream, and va_end must run on that path
        // too.
        va_end(args);
        throw;
    }
    va_end(args);
}

// The given outputs replace m_nOutputs for this line only; the level mask still applies.
void Logger_t::WriteTo(unsigned outputs, unsigned level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    try {
        WriteV(outputs, level, format, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}

void Logger_t::Message(const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteV(m_nOutputs, LevelMessage, format, args);
    va_end(args);
}

void Logger_t::Warning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteV(m_nOutputs, LevelWarning, format, args);
    va_end(args);
}

void Logger_t::Error(const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteV(m_nOutputs, LevelError, format, args);
    va_end(args);
}
