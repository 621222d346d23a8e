// Open/save file and colour dialogs on GTK, and the queue of answers that
// stands in for the user in tests.
#include "Dialogs/DialogsInternal.h"
#include "Dialogs/GtkInternal.h"

#include <cstring>
#include <deque>
#include <unistd.h>

namespace {

// A static inside a function is built on first use, so the queue exists however early it is asked
// for. PushDialogAnswer adds at the back and NextAnswer takes from the front.
std::deque<DialogAnswer>& Answers() {
    static std::deque<DialogAnswer> answers;
    return answers;
}

std::string& AskedFolder() {
    static std::string folder;
    return folder;
}

std::vector<std::string>& Asked() {
    static std::vector<std::string> asked;
    return asked;
}

Platform::MessageBoxHook g_previousHook = nullptr;
// Keeps the hook from being installed twice. A second installation would save QueuedMessageBox as
// its own predecessor, and a box without an answer would then call itself without end.
bool g_hookInstalled = false;

// Takes the next queued answer of a kind; false when none is queued.
bool NextAnswer(DialogAnswer::Kind kind, DialogAnswer* answer) {
    auto& answers = Answers();
    // Just the front is looked at, so answers must be queued in the order the dialogs appear. With
    // a File answer in front, a message box gets none and the File answer stays queued.
    if (answers.empty() || answers.front().kind != kind)
        return false;
    *answer = answers.front();
    answers.pop_front();
    return true;
}

int QueuedMessageBox(HWND window, const char* text, const char* caption, UINT type) {
    DialogAnswer answer;
    if (NextAnswer(DialogAnswer::Kind::MessageBox, &answer)) {
        // A box is recorded here as "caption|text" when the queue answers it; one passed on to the
        // earlier hook or the real box is not.
        Asked().push_back(std::string(caption ? caption : "") + "|" + (text ? text : ""));
        return answer.button;
    }
    if (g_previousHook)
        return g_previousHook(window, text, caption, type);
    // The hook is taken out during the call and put back after it, so the real message box cannot
    // lead back into this function.
    Platform::SetMessageBoxHook(nullptr);
    const int result = MessageBoxA(window, text, caption, type);
    Platform::SetMessageBoxHook(QueuedMessageBox);
    return result;
}

// Adds the filters of a "name\0pattern;pattern\0...\0" list.
void AddFilters(GtkFileChooser* chooser, const char* filter) {
    if (!filter)
        return;
    // An empty name ends the list, which is why it closes with two nulls. The guard stops after 64
    // entries if that end is missing.
    for (int guard = 0; *filter && guard < 64; ++guard) {
        const char* name = filter;
        const char* patterns = name + std::strlen(name) + 1;
        if (!*patterns)
            break;
        GtkFileFilter* f = gtk_file_filter_new();
        gtk_file_filter_set_name(f, Platform::Cp1251ToUtf8(name).c_str());
        std::string list = patterns;
        size_t start = 0;
        // Splits at semicolons: "*.bmp;*.tga" adds two patterns, and empty pieces are skipped. At
        // the last piece end equals the size, so start moves past it and the loop ends.
        while (start <= list.size()) {
            size_t end = list.find(';', start);
            if (end == std::string::npos)
                end = list.size();
            if (end > start)
                gtk_file_filter_add_pattern(f, list.substr(start, end - start).c_str());
            start = end + 1;
        }
        gtk_file_chooser_add_filter(chooser, f);
        filter = patterns + std::strlen(patterns) + 1;
    }
}

// Serves both file dialogs. The path comes from the queue if a File answer is in front, otherwise
// from a GTK dialog, and both go through the same length check before the caller's buffer is
// changed.
BOOL FileDialog(OPENFILENAMEA* request, bool save) {
    if (!request || !request->lpstrFile || request->nMaxFile == 0)
        return FALSE;
    Asked().push_back(std::string("file|") + (request->lpstrTitle ? request->lpstrTitle : ""));
    AskedFolder() = request->lpstrInitialDir ? request->lpstrInitialDir : "";
    std::string chosen;
    DialogAnswer answer;
    if (NextAnswer(DialogAnswer::Kind::File, &answer)) {
        chosen = answer.path;
    } else {
        if (!Platform::Dialogs::EnsureGtk())
            return FALSE;
        const std::string title = Platform::Cp1251ToUtf8(
            request->lpstrTitle ? request->lpstrTitle : (save ? "Save As" : "Open"));
        GtkWidget* dialog = gtk_file_chooser_dialog_new(
            title.c_str(), nullptr,
            save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
            GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, save ? TRUE : FALSE);
        if (request->lpstrInitialDir && *request->lpstrInitialDir)
            gtk_file_chooser_set_current_folder(
                chooser, Platform::Cp1251ToUtf8(request->lpstrInitialDir).c_str());
        if (request->lpstrFile[0]) {
            // strnlen keeps the read inside the caller's buffer even when no terminator is found
            // there.
            const std::string initial = Platform::Cp1251ToUtf8(
                std::string(request->lpstrFile, strnlen(request->lpstrFile, request->nMaxFile)));
            // GTK takes a suggested name when saving, as the file need not exist yet, and an
            // existing file to select when opening.
            if (save)
                gtk_file_chooser_set_current_name(chooser, initial.c_str());
            else
                gtk_file_chooser_set_filename(chooser, initial.c_str());
        }
        AddFilters(chooser, request->lpstrFilter);
        if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
            gchar* name = gtk_file_chooser_get_filename(chooser);
            chosen = Platform::Utf8ToCp1251(name ? name : "");
            g_free(name);
        }
        gtk_widget_destroy(dialog);
        // Works off the events left by the destroyed dialog, so that it is gone from the screen
        // before the caller continues.
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
    }
    // An empty path means the dialog was cancelled, and a queued empty path acts the same. The
    // extra 1 is the terminator: a buffer of 260 takes at most 259 characters.
    if (chosen.empty() || chosen.size() + 1 > request->nMaxFile)
        return FALSE;
    std::memcpy(request->lpstrFile, chosen.c_str(), chosen.size() + 1);
    return TRUE;
}

} // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* request) {
    return FileDialog(request, false);
}

BOOL GetSaveFileNameA(OPENFILENAMEA* request) {
    return FileDialog(request, true);
}

BOOL ChooseColorA(CHOOSECOLORA* request) {
    if (!request)
        return FALSE;
    Asked().push_back("colour|");
    DialogAnswer answer;
    if (NextAnswer(DialogAnswer::Kind::Colour, &answer)) {
        // A refusal leaves the caller's colour as it was; an accepted answer is cut to its 24
        // colour bits.
        if (answer.accepted)
            request->rgbResult = answer.colour & 0xffffff;
        return answer.accepted ? TRUE : FALSE;
    }
    if (!Platform::Dialogs::EnsureGtk())
        return FALSE;
    GtkWidget* dialog = gtk_color_chooser_dialog_new("Color", nullptr);
    gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(dialog), FALSE);
    if (request->Flags & CC_RGBINIT) {
        const COLORREF c = request->rgbResult;
        // A COLORREF keeps red in the lowest byte, so 0x0000FF gives a red of 1.0 with green and
        // blue at 0.
        GdkRGBA rgba{(c & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, ((c >> 16) & 0xff) / 255.0,
                     1.0};
        gtk_color_chooser_set_rgba(GTK_COLOR_CHOOSER(dialog), &rgba);
    }
    BOOL accepted = FALSE;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_OK) {
        GdkRGBA rgba;
        gtk_color_chooser_get_rgba(GTK_COLOR_CHOOSER(dialog), &rgba);
        // Adding 0.5 before the cast rounds to nearest, so a byte turned into a fraction above
        // comes back as the same byte.
        auto byte = [](double v) { return static_cast<COLORREF>(v * 255.0 + 0.5) & 0xff; };
        request->rgbResult = byte(rgba.red) | (byte(rgba.green) << 8) | (byte(rgba.blue) << 16);
        accepted = TRUE;
    }
    gtk_widget_destroy(dialog);
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
    return accepted;
}

void PushDialogAnswer(const DialogAnswer& answer) {
    if (!g_hookInstalled) {
        g_previousHook = Platform::SetMessageBoxHook(QueuedMessageBox);
        g_hookInstalled = true;
    }
    Answers().push_back(answer);
}

void ClearDialogAnswers() {
    Answers().clear();
    Asked().clear();
    // Puts back the hook found by the first PushDialogAnswer and forgets it, so a later push can
    // install the queue again.
    if (g_hookInstalled) {
        Platform::SetMessageBoxHook(g_previousHook);
        g_previousHook = nullptr;
        g_hookInstalled = false;
    }
}

size_t PendingDialogAnswers() {
    return Answers().size();
}

// The reference is to the live list: later dialogs add to it and ClearDialogAnswers empties it, so
// copy it to keep its contents.
const std::vector<std::string>& AskedDialogs() {
    return Asked();
}

const std::string& LastFileDialogFolder() {
    return AskedFolder();
}
