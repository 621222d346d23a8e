// The script's string type at any byte offset: the script library keeps
// value-type locals on 4-byte boundaries, so the type may need no more. Its
// text survives copies, moves and assignments wherever it lives (the
// sanitizer build checks every access).
#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>
#include <utility>

#include "Services/Script/ZK_ScriptString.h"

namespace ScriptStringTestFile {
namespace {

using Zelkor::ZKScriptString;

TEST(ScriptStringTest, KeepsItsTextAtAnyByteOffset) {
    static_assert(alignof(ZKScriptString) <= 4, "script locals are 4-byte aligned");
    const std::string long_text(100, 'x'); // past any in-place buffer
    for (std::size_t offset = 0; offset < 8; ++offset) {
        alignas(16) unsigned char memory[4 * sizeof(ZKScriptString) + 8];
        auto* empty = new (memory + offset) ZKScriptString();
        auto* text = new (memory + offset + sizeof(ZKScriptString)) ZKScriptString("short");
        auto* copy = new (memory + offset + 2 * sizeof(ZKScriptString)) ZKScriptString(*text);
        auto* moved = new (memory + offset + 3 * sizeof(ZKScriptString)) ZKScriptString(long_text);
        EXPECT_EQ(empty->Text(), "") << offset;
        EXPECT_EQ(copy->Text(), "short") << offset;
        *empty = *moved;
        *copy = std::move(*moved);
        EXPECT_EQ(empty->Text(), long_text) << offset;
        EXPECT_EQ(copy->Text(), long_text) << offset;
        EXPECT_EQ(moved->Text(), "") << offset; // a moved-from string reads as empty
        moved->Text() = "again";
        EXPECT_STREQ(moved->c_str(), "again") << offset;
        EXPECT_STREQ(text->c_str(), "short") << offset;
        for (ZKScriptString* s : {empty, text, copy, moved})
            s->~ZKScriptString();
    }
}

TEST(ScriptStringTest, SelfAssignmentKeepsTheText) {
    ZKScriptString text("kept");
    ZKScriptString& same = text;
    text = same;
    EXPECT_EQ(text.Text(), "kept");
    text = std::move(same);
    EXPECT_EQ(text.Text(), "kept");
}

} // namespace
} // namespace ScriptStringTestFile
