// GTK opened on first use: every entry point the dialogs call is found in the
// installed library, and a missing library or entry point is named instead of
// crashing at the first dialog. Image lists fill without GTK.
#include "Dialogs/GtkLibraryInternal.h"

#include "Dialogs/Dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Platform::Dialogs::GtkLibrary;

TEST(GtkLibraryTest, TheInstalledLibraryHoldsEveryEntryPoint) {
    std::string error;
    std::unique_ptr<GtkLibrary> library = GtkLibrary::Load(GtkLibrary::DefaultNames(), error);
    ASSERT_NE(library, nullptr) << error;
#define ORVANE_GTK_CHECK(name) EXPECT_NE(library->name, nullptr) << #name;
    ORVANE_GTK_ENTRY_POINTS(ORVANE_GTK_CHECK)
#undef ORVANE_GTK_CHECK
}

TEST(GtkLibraryTest, AMissingLibraryOrEntryPointIsNamed) {
    struct Case {
        std::vector<std::string> names;
        std::string named;
    };
    std::vector<std::string> missing = GtkLibrary::DefaultNames();
    missing.insert(missing.begin(), "libgtknothere.so.0");
    const Case cases[] = {
        {missing, "libgtknothere.so.0"},
        // A library that loads but holds none of GTK's functions.
        {{"libz.so.1"}, "g_free"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(GtkLibrary::Load(c.names, error), nullptr) << c.named;
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
    }
}

TEST(GtkLibraryTest, ImageListsFillWithoutGtk) {
    // The editor fills its list before any dialog is made; only a control
    // showing an image needs GTK.
    std::vector<DWORD> pixels(48 * 16, 0xff00ff00u);
    HBITMAP strip = CreateBitmap32(48, 16, pixels.data());
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR24, 6, 1);
    EXPECT_EQ(ImageList_Add(list, strip, nullptr), 0);
    EXPECT_EQ(ImageList_Add(list, strip, nullptr), 3);
    EXPECT_EQ(ImageList_GetImageCount(list), 6);
    EXPECT_TRUE(ImageList_Destroy(list));
    DeleteObject(strip);
}

} // namespace
