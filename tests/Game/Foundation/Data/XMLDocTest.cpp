/*
 * Checks what the XML document wrapper reads, writes and refuses. The tests either build a tree in
 * memory through Create, CreateNode and SetRoot, or write text to disk through Loaded and parse it
 * back. They then compare the getters, the saved bytes, or the null document that a refusal gives.
 * Tests that touch files keep a TempFolder alive for their whole body. Node pointers are used only
 * while the unique_ptr holding their document is alive.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Foundation/Data/TXMLDoc.h"
#include "Support/TempFolder.h"

namespace XMLDocTestFile {

namespace {

// Each call overwrites the same in.xml, so callers create a TempFolder first. A refused text comes
// back as a null pointer.
std::unique_ptr<TXMLDoc> Loaded(const std::string& text) {
    TempFolder::Write("in.xml", text);
    return std::unique_ptr<TXMLDoc>(TXMLDoc::CreateFromFile("in.xml"));
}

TEST(XMLDocTest, FloatTextFollowsTheWindowsGeneralFormat) {
    // Six significant digits are kept and trailing zeros dropped. 1234567 has seven digits before
    // the point, so it turns to the exponent form, whose exponent has at least three digits:
    // 1.23457e+006.
    const struct {
        float Value;
        const char* Text;
    } cases[] = {
        {0.1f, "0.1"},
        {2800.0f, "2800"},
        {1.0f / 3.0f, "0.333333"},
        {1.5e-5f, "1.5e-005"},
        {1234567.0f, "1.23457e+006"},
        {123456789.0f, "1.23457e+008"},
        {-5.0f, "-5"},
        {0.01f, "0.01"},
        {1e20f, "1e+020"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TXMLFormatFloat(c.Value), c.Text) << c.Text;
}

TEST(XMLDocTest, ReadsAreAsLenientAsTheCRuntime) {
    TempFolder folder;
    auto doc = Loaded("<R><A x=\"1.0\"/><B x=\"true\"/><C x=\"2\"/><D x=\"yes\"/>"
                      "<E x=\" -7abc\"/><F x=\"1.23457e+8\"/><G x=\"99999999999\"/></R>");
    ASSERT_TRUE(doc);
    TXMLNode* root = doc->GetRoot("R");
    ASSERT_TRUE(root);
    // Parsing stops at the dot, so "1.0" gives 1 and not the default 9.
    EXPECT_EQ(root->GetChildInt("A", 9), 1);
    // A present value that is no number reads as 0, hence false. The default true would count only
    // if the child were missing.
    EXPECT_FALSE(root->GetChildBool("B", true));
    EXPECT_TRUE(root->GetChildBool("C", false));
    EXPECT_FALSE(root->GetChildBool("D", true));
    // The leading blank is skipped and the digits end at the "a", which leaves -7.
    EXPECT_EQ(root->GetChildInt("E", 0), -7);
    EXPECT_FLOAT_EQ(root->GetChildFloat("F", 0), 1.23457e+8f);
    EXPECT_EQ(root->GetChildInt("G", 0), 2147483647); // saturates, never undefined
    EXPECT_EQ(root->GetChildInt("Missing", 42), 42);
}

TEST(XMLDocTest, SettingAnAttributeAgainReplacesItInMemoryAndInTheFile) {
    TempFolder folder;
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* root = doc->CreateNode("Root");
    root->SetAttribute("a", 1);
    root->SetAttribute("a", 2);
    root->SetAttribute("s", std::string("old"));
    root->SetAttribute("s", std::string("new"));
    root->SetAttribute("f", 1.5f);
    root->SetAttribute("f", 2.5f);
    root->SetVector3(1, 2, 3);
    root->SetVector3(4, 5, 6);
    // Runs twice, on the nodes built in memory and on those parsed back, so both must hold the
    // later value.
    const auto check = [](TXMLNode* node) {
        EXPECT_EQ(node->GetAttributeInt("a", 0), 2);
        EXPECT_EQ(node->GetAttribute("s", ""), "new");
        EXPECT_EQ(node->GetAttributeFloat("f", 0), 2.5f);
        EXPECT_EQ(node->GetVector3(0, 0, 0), D3DXVECTOR3(4, 5, 6));
    };
    check(root);
    ASSERT_TRUE(doc->SetRoot(root));
    ASSERT_TRUE(doc->Save("out.xml"));
    // One attribute per name reaches the file.
    const std::vector<std::uint8_t> bytes = TempFolder::Read("out.xml");
    const std::string text(bytes.begin(), bytes.end());
    // XML forbids two attributes of one name in an element, so a first value left behind would
    // also make the file unreadable.
    EXPECT_EQ(text.find("a=\"1\""), std::string::npos) << text;
    EXPECT_EQ(text.find("old"), std::string::npos) << text;
    auto back = std::unique_ptr<TXMLDoc>(TXMLDoc::CreateFromFile("out.xml"));
    ASSERT_TRUE(back);
    check(back->GetRoot("Root"));
}

TEST(XMLDocTest, ChildGettersFallBackPerValue) {
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* root = doc->CreateNode("Root");
    doc->SetRoot(root);
    root->AddChildBool("Flag", true);
    EXPECT_TRUE(root->GetChildBool("Flag", false));
    root->AddChildAttribute("V", "x", "5");
    // No child has this name, so all three components come from the arguments.
    const D3DXVECTOR3 none = root->GetChildVector3("None", 1, 2, 3);
    EXPECT_EQ(none.x, 1);
    EXPECT_EQ(none.z, 3);
    // The child holds only x, so 5 comes from it while 2 and 3 are filled in from the arguments,
    // component by component.
    const D3DXVECTOR3 partial = root->GetChildVector3("V", 1, 2, 3);
    EXPECT_EQ(partial.x, 5);
    EXPECT_EQ(partial.y, 2);
    EXPECT_EQ(partial.z, 3);

    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    TXMLNode* m = root->AddChildMatrix("M", identity);
    // Attribute names count rows and columns from 0 and the matrix fields from 1, so m33 is _44.
    EXPECT_EQ(m->GetAttributeFloat("m33", 0), 1.0f);
    TXMLNode* partialMatrix = root->AddChild("P");
    partialMatrix->SetAttribute("m00", 2.0f);
    const D3DXMATRIX read = root->GetChildMatrix("P", identity);
    EXPECT_EQ(read._11, 2.0f);
    EXPECT_EQ(read._44, 0.0f); // a present child's missing element is 0, not the default
    EXPECT_EQ(root->GetChildMatrix("Absent", identity)._44, 1.0f);
    D3DXMATRIX translation;
    // Direct3D keeps a translation in the fourth row, so 7, 8 and 9 land in _41 to _43, written as
    // m30 to m32.
    D3DXMatrixTranslation(&translation, 7, 8, 9);
    TXMLNode* t = root->AddChildMatrix("T", translation);
    EXPECT_EQ(t->GetAttributeFloat("m30", 0), 7.0f);
    EXPECT_EQ(t->GetAttributeFloat("m32", 0), 9.0f);
}

TEST(XMLDocTest, FindNextChildStaysWithinItsElement) {
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* root = doc->CreateNode("Root");
    doc->SetRoot(root);
    TXMLNode* a1 = root->AddChild("A");
    root->AddChild("B");
    TXMLNode* a2 = root->AddChild("A");
    TXMLNode* other = root->AddChild("Other");
    TXMLNode* foreign = other->AddChild("A");
    // A null start asks for the first match. Passing the last match continues behind it, stepping
    // over B.
    EXPECT_EQ(root->FindNextChild(nullptr, "A"), a1);
    EXPECT_EQ(root->FindNextChild(a1, "A"), a2);
    EXPECT_EQ(root->FindNextChild(a2, "A"), nullptr);
    // This "A" is a child of Other, so it is no starting point among root's children and the
    // search does not begin again at a1.
    EXPECT_EQ(root->FindNextChild(foreign, "A"), nullptr);
    EXPECT_EQ(root->FindChild("a"), nullptr); // names compare exactly
}

TEST(XMLDocTest, RootNameIsComparedExactly) {
    TempFolder folder;
    auto doc = Loaded("<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<scene a=\"1\">text"
                      "<Child/>more</scene>");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->GetRoot("Scene"), nullptr);
    ASSERT_NE(doc->GetRoot("scene"), nullptr);
    EXPECT_EQ(doc->GetRoot("")->GetName(), "scene");
    ASSERT_TRUE(doc->Save("out.xml"));
    const auto bytes = TempFolder::Read("out.xml");
    const std::string text(bytes.begin(), bytes.end());
    // Loose text and the XML declaration are dropped on loading, so the saved text holds neither,
    // while the Child element stays.
    EXPECT_EQ(text.find("text"), std::string::npos);
    EXPECT_EQ(text.find("<?xml"), std::string::npos);
    EXPECT_NE(text.find("<Child />"), std::string::npos);
}

TEST(XMLDocTest, Windows1251BytesSurviveARoundTrip) {
    TempFolder folder;
    // "Привет" and "Ёж" in Windows-1251.
    const std::string name = "\xCF\xF0\xE8\xE2\xE5\xF2";
    // The ampersand and angle brackets must be escaped on saving and restored on loading, next to
    // bytes above 127.
    const std::string value = "\xA8\xE6 & <\xFF>";
    {
        // The document is gone before the file is read, so the values checked below can only come
        // from disk.
        std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
        TXMLNode* root = doc->CreateNode("Root");
        root->AddChildAttribute("Item", "name", name)->SetAttribute("v", value);
        doc->SetRoot(root);
        ASSERT_TRUE(doc->Save("cp.xml"));
    }
    auto back = std::unique_ptr<TXMLDoc>(TXMLDoc::CreateFromFile("cp.xml"));
    ASSERT_TRUE(back);
    TXMLNode* item = back->GetRoot("Root")->FindChild("Item");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->GetAttribute("name", ""), name);
    EXPECT_EQ(item->GetAttribute("v", ""), value);
}

TEST(XMLDocTest, BadFilesGiveNoDocument) {
    TempFolder folder;
    std::string deep;
    // Every tag is closed properly, so depth alone is the ground for refusing this text.
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    for (int i = 0; i < 100000; ++i)
        deep += "</a>";
    // 50,000 attributes on one element: refused before the parser's
    // duplicate check, which would take seconds.
    std::string wide = "<Root";
    for (int i = 0; i < 50000; ++i)
        wide += " a" + std::to_string(i) + "=\"1\"";
    wide += "/>";
    // After the deep text come an unclosed root, a tag cut off inside a value, an empty file, bare
    // text and a comment without an element.
    const std::string cases[] = {
        deep,        "<Root><Child a=\"1\"></Child>", "<Root a=\"1", "",
        "just text", "<!-- only a comment -->",       wide,
    };
    // The deep text is 700,000 characters long, so a failure prints only its first 40.
    for (const std::string& text : cases)
        EXPECT_FALSE(Loaded(text)) << text.substr(0, 40);
    EXPECT_EQ(TXMLDoc::CreateFromFile("missing.xml"), nullptr);
    // Nesting up to the limit still loads.
    std::string allowed;
    // The quoted ">" must not be taken for the end of a tag when depth is counted ahead of
    // parsing.
    for (int i = 0; i < TXMLDoc::MaxDepth; ++i)
        allowed += "<a x='>'>";
    for (int i = 0; i < TXMLDoc::MaxDepth; ++i)
        allowed += "</a>";
    EXPECT_TRUE(Loaded(allowed));
    // So do as many attributes as allowed, counted outside quoted values.
    std::string full = "<Root";
    // Each value holds an equals sign of its own. Counting those too would give twice the limit
    // and refuse the text.
    for (int i = 0; i < TXMLDoc::MaxAttributes; ++i)
        full += " a" + std::to_string(i) + "='x=y'";
    EXPECT_TRUE(Loaded(full + "/>"));
}

TEST(XMLDocTest, AUtf8ByteOrderMarkIsSkipped) {
    TempFolder folder;
    std::unique_ptr<TXMLDoc> doc = Loaded("\xEF\xBB\xBF<Root a=\"1\"><Child/></Root>");
    ASSERT_TRUE(doc);
    TXMLNode* root = doc->GetRoot("Root");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetAttribute("a", ""), "1");
    EXPECT_TRUE(root->FindChild("Child"));
}

TEST(XMLDocTest, DeepTreesBuiltInMemoryAreRefusedOnSaveAndFreed) {
    TempFolder folder;
    std::unique_ptr<TXMLDoc> doc(TXMLDoc::Create());
    TXMLNode* root = doc->CreateNode("Root");
    doc->SetRoot(root);
    TXMLNode* node = root;
    // Every pass goes one level further down, which makes a chain of 200,000 nested elements.
    for (int i = 0; i < 200000; ++i)
        node = node->AddChild("a");
    // The document is destroyed right after this. Freeing the chain with one call per level could
    // exhaust the stack, so reaching the end of the test is part of the check.
    EXPECT_FALSE(doc->Save("deep.xml"));
}

} // namespace

} // namespace XMLDocTestFile
