// The editor dialog as the toolkit lays it out: on the dialog itself and on
// each of its seven pages, once the page shows the level's values (the Map
// page's colour buttons with their 32 x 32 pictures), every control lies
// inside its page and inside the group box it was placed in, and no two
// controls cover each other. The toolkit grows a control to what its content
// needs, so a template that leaves too little room shows here.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "Dialogs/DialogsInternal.h"
#include "Editor/BL_Editor.h"
#include "Platform/Dialogs/DialogDisplay.h"
#include "World/Environment/BL_Fog.h"
#include "World/Environment/BL_Sky.h"

namespace {

using Platform::Dialogs::Record;

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Inside(const Box& outer) const {
        return left >= outer.left && top >= outer.top && right <= outer.right &&
               bottom <= outer.bottom;
    }
    bool Covers(const Box& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "(" << b.left << "," << b.top << ")-(" << b.right << "," << b.bottom << ")";
}

// Lets the toolkit map and allocate what was shown; bounded in time.
void Settle() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until) {
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        g_usleep(10000);
    }
}

struct Placed {
    const Record* record;
    Box drawn;   // where the toolkit put it, in its dialog's coordinates
    Box planned; // where the template put it
};

std::string Name(const Record& r) {
    std::ostringstream name;
    name << "control " << r.id;
    if (r.kind == DialogControlKind::Static || r.kind == DialogControlKind::GroupBox ||
        r.kind == DialogControlKind::CheckBox) {
        const char* text = nullptr;
        if (GTK_IS_LABEL(r.widget))
            text = gtk_label_get_text(GTK_LABEL(r.widget));
        else if (GTK_IS_FRAME(r.widget))
            text = gtk_frame_get_label(GTK_FRAME(r.widget));
        else if (GTK_IS_BUTTON(r.widget))
            text = gtk_button_get_label(GTK_BUTTON(r.widget));
        if (text)
            name << " \"" << text << "\"";
    }
    return name.str();
}

// The shown controls of a dialog or page.
std::vector<Placed> Controls(const Record& dialog) {
    std::vector<Placed> placed;
    for (HWND child : dialog.children) {
        const Record* r = Platform::Dialogs::Find(child);
        if (!r || r->isDialog || !r->widget || !r->Outer() || !gtk_widget_get_visible(r->Outer()))
            continue;
        if (r->kind == DialogControlKind::Static && GTK_IS_LABEL(r->widget) &&
            *gtk_label_get_text(GTK_LABEL(r->widget)) == '\0')
            continue; // an empty label draws nothing
        int x = 0, y = 0;
        if (!gtk_widget_translate_coordinates(r->Outer(), dialog.fixed, 0, 0, &x, &y))
            continue;
        placed.push_back({r,
                          {x, y, x + gtk_widget_get_allocated_width(r->Outer()),
                           y + gtk_widget_get_allocated_height(r->Outer())},
                          {r->x, r->y, r->x + r->width, r->y + r->height}});
    }
    return placed;
}

// What is wrong with the layout of one dialog or page, one line a fault.
std::vector<std::string> Faults(const Record& dialog) {
    std::vector<std::string> faults;
    // A page scrolls up and down inside the place its dialog gives it, never
    // sideways: its controls keep to that place's width and to the height
    // its template gives it.
    int width = 0, height = 0;
    gtk_widget_get_size_request(dialog.fixed, &width, &height);
    const Box page{0, 0, std::min(width, dialog.width), height};
    const std::vector<Placed> placed = Controls(dialog);
    for (const Placed& c : placed) {
        if (!c.drawn.Inside(page)) {
            std::ostringstream f;
            f << Name(*c.record) << " at " << c.drawn << " runs past its page " << page;
            faults.push_back(f.str());
        }
        for (const Placed& group : placed) {
            if (group.record->kind != DialogControlKind::GroupBox || &group == &c)
                continue;
            const bool placedInside =
                c.planned.left >= group.planned.left && c.planned.left < group.planned.right &&
                c.planned.top >= group.planned.top && c.planned.top < group.planned.bottom;
            if (placedInside && !c.drawn.Inside(group.drawn)) {
                std::ostringstream f;
                f << Name(*c.record) << " at " << c.drawn << " runs out of its group "
                  << Name(*group.record) << " at " << group.drawn;
                faults.push_back(f.str());
            }
        }
    }
    for (std::size_t i = 0; i < placed.size(); ++i)
        for (std::size_t j = i + 1; j < placed.size(); ++j) {
            const Placed &a = placed[i], &b = placed[j];
            if (a.record->kind == DialogControlKind::GroupBox ||
                b.record->kind == DialogControlKind::GroupBox || !a.drawn.Covers(b.drawn))
                continue;
            std::ostringstream f;
            f << Name(*a.record) << " at " << a.drawn << " covers " << Name(*b.record) << " at "
              << b.drawn;
            faults.push_back(f.str());
        }
    return faults;
}

class EditorPagesLayout : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_DIALOG_DISPLAY();
        app = std::make_unique<BLGameApplication>();
        app->m_pSky = new BLSky();
        app->m_pFog = new BLFog();
        editor = std::make_unique<BLEditor>();
        editor->CreateEditorWindow(nullptr);
        ASSERT_NE(editor->GetDialog(), nullptr);
        ShowWindow(editor->GetDialog(), SW_SHOW);
    }
    void TearDown() override {
        editor.reset();
        if (app) {
            delete app->m_pSky;
            delete app->m_pFog;
            app->m_pSky = nullptr;
            app->m_pFog = nullptr;
        }
        app.reset();
    }

    std::unique_ptr<BLGameApplication> app;
    std::unique_ptr<BLEditor> editor;
};

TEST_F(EditorPagesLayout, TheDialogsOwnControlsStayApart) {
    Settle();
    const Record* dialog = Platform::Dialogs::Find(editor->GetDialog());
    ASSERT_NE(dialog, nullptr);
    const std::vector<std::string> faults = Faults(*dialog);
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;
}

TEST_F(EditorPagesLayout, EveryControlOfEveryPageCanBeSeen) {
    const struct {
        int id;
        const char* caption;
    } pages[] = {{1, "Map"},   {2, "Terrain"},   {3, "Objects"},  {4, "Decals"},
                 {9, "Water"}, {7, "Particles"}, {8, "PS Groups"}};
    for (const auto& shown : pages) {
        for (const auto& other : pages)
            if (HWND window = editor->GetPageWindow(other.id))
                ShowWindow(window, other.id == shown.id ? SW_SHOW : SW_HIDE);
        // The Map page shows the scene's values (its colour buttons get pictures).
        editor->SetActivePage(shown.id, shown.id == 1);
        Settle();
        const Record* page = Platform::Dialogs::Find(editor->GetPageWindow(shown.id));
        ASSERT_NE(page, nullptr) << shown.caption;
        const std::vector<std::string> faults = Faults(*page);
        for (const std::string& fault : faults)
            ADD_FAILURE() << shown.caption << ": " << fault;
    }
}

} // namespace
