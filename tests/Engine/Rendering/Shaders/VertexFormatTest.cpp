// Vertex formats and declarations in words: format codes and sizes, both
// declaration forms with their running offsets, the built-in shader
// declarations, and shader constants on the recording device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Core/Engine/ZK_Engine.h"
#include "Direct3D/D3D9Control.h"
#include "Support/RecordingEngine.h"

namespace VertexFormatTestFile {

using namespace Zelkor;
namespace D3D9 = Platform::D3D9;

// A copy of D3DVERTEXELEMENT9 with int fields, which gives it a comparison and lets the BYTE
// fields print as numbers and not as characters.
struct Element {
    int Stream, Offset, Type, Method, Usage, UsageIndex;
    bool operator==(const Element&) const = default;
};
// googletest finds this operator when a comparison fails and prints the elements in the order of
// their fields.
std::ostream& operator<<(std::ostream& out, const Element& e) {
    return out << "{" << e.Stream << "," << e.Offset << "," << e.Type << "," << e.Method << ","
               << e.Usage << "," << e.UsageIndex << "}";
}
// The same values as D3DDECL_END: stream 0xFF and type 17, which is D3DDECLTYPE_UNUSED.
constexpr Element End{0xFF, 0, 17, 0, 0, 0};

// Parses into an array filled with 0xEE, so untouched bytes show.
std::vector<Element> Parse(const char* text, int capacity = 16, int* written = nullptr) {
    // The fill makes three outcomes visible. A slot never reached reads 0xEEEE in the 16-bit
    // Stream and ends the result, a BYTE field the parser skipped reads 0xEE, and anything else
    // was written. The end element is part of the result when the parser wrote one.
    std::vector<D3DVERTEXELEMENT9> array(capacity);
    std::memset(array.data(), 0xEE, array.size() * sizeof(D3DVERTEXELEMENT9));
    ZK.ParseVertexDecl(text, array.data(), capacity);
    std::vector<Element> out;
    for (const D3DVERTEXELEMENT9& e : array) {
        if (e.Stream == 0xEEEE)
            break;
        out.push_back({e.Stream, e.Offset, e.Type, e.Method, e.Usage, e.UsageIndex});
    }
    if (written)
        *written = static_cast<int>(out.size());
    return out;
}

int g_boxes = 0;
std::string g_boxText, g_boxCaption;
UINT g_boxType = 0;
// Counts the boxes and keeps the last one. The texts must not be null, as they are assigned
// straight to strings.
int CountBox(HWND, const char* text, const char* caption, UINT type) {
    ++g_boxes;
    g_boxText = text;
    g_boxCaption = caption;
    g_boxType = type;
    return IDOK;
}

class VertexFormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_boxes = 0;
        previous = Platform::SetMessageBoxHook(CountBox);
    }
    void TearDown() override { Platform::SetMessageBoxHook(previous); }
    Platform::MessageBoxHook previous = nullptr;
};

// Each row gives the text, the combined code and the vertex size in bytes. Null and empty text
// fall back to position, normal and diffuse: 0x002 | 0x010 | 0x040 = 0x52 and 12 + 12 + 4 = 28.
// With eight texture sets and a point size, 8 * 8 + 4 = 68.
TEST_F(VertexFormatTest, FormatWordsGiveCodeAndSize) {
    const struct {
        const char* Text;
        long Code, Size;
    } cases[] = {
        {nullptr, 0x52, 28},
        {"", 0x52, 28},
        {"D3DFVF_XYZ\nD3DFVF_NORMAL\nD3DFVF_TEX1", 0x112, 32},
        {"EXTRA 12", 0x1, 12},
        {"d3dfvf_xyz\r\n  D3DFVF_DIFFUSE  \nD3DFVF_SPECULAR\n", 0xC2, 20}, // case, blanks, CR LF
        {"D3DFVF_XYZB3\nD3DFVF_UBYTE4\nD3DFVF_NORMAL\nD3DFVF_TEX2", 0x121A, 12 + 4 * 3 + 12 + 16},
        {"D3DFVF_XYZB1\nD3DFVF_XYZB2\nD3DFVF_XYZB4\nD3DFVF_XYZB5", 0xE, 12 + 16 + 24 + 28},
        {"D3DFVF_TEX8\nD3DFVF_PSIZE", 0x820, 68},
        {"D3DFVF_XYZ\nD3DFVF_XYZ", 0x2, 24}, // sizes add, codes OR
        {"D3DFVF_XYZ EXTRA 4\nD3DFVF_TEX9\nNORMAL\n\n", 0x2,
         12}, // first word only; others add nothing
        {"EXTRA", 0x1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text ? c.Text : "(null)");
        // No row expects -1, so a size that was not written shows up as a failure.
        long size = -1;
        EXPECT_EQ(ZK.ParseFVF(c.Text, &size), c.Code);
        EXPECT_EQ(size, c.Size);
    }
}

// Each element starts where the one before it in the stream ended: FLOAT3 takes 12 bytes and
// SHORT2N 4, so the third lies at 16. A new DX_STREAM line starts again at 0, as the element of
// stream 2 shows. Keywords may be in lower case.
TEST_F(VertexFormatTest, DirectXDeclarationsRunTheirOffsetsPerStream) {
    EXPECT_EQ(
        Parse("DX_STREAM 0\n"
              "TYPE_FLOAT3 METHOD_DEFAULT USAGE_POSITION 0\n"
              "TYPE_SHORT2N METHOD_DEFAULT USAGE_TEXCOORD 0\n"
              "TYPE_FLOAT2 METHOD_DEFAULT USAGE_TEXCOORD 1\n"
              "END\n"),
        (std::vector<Element>{{0, 0, 2, 0, 0, 0}, {0, 12, 9, 0, 5, 0}, {0, 16, 1, 0, 5, 1}, End}));
    EXPECT_EQ(
        Parse("dx_stream 1\n"
              "TYPE_D3DCOLOR METHOD_LOOKUPPRESAMPLED USAGE_SAMPLE 2\n"
              "TYPE_FLOAT16_4 METHOD_UV USAGE_BLENDINDICES 3\n"
              "DX_STREAM 2\n"
              "TYPE_UDEC3 METHOD_PARTIALV USAGE_TANGENT 0\n"
              "END"),
        (std::vector<Element>{{1, 0, 4, 6, 13, 2}, {1, 4, 16, 4, 2, 3}, {2, 0, 13, 2, 6, 0}, End}));
    EXPECT_EQ(g_boxes, 0);
}

// An unknown name leaves its own field at the 0xEE fill while the rest of the element is still
// written. An unknown type also has no size, so the next element stays at offset 0.
TEST_F(VertexFormatTest, UnknownNamesLeaveTheirBytesAndTheOffset) {
    EXPECT_EQ(Parse("DX_STREAM 0\n"
                    "TYPE_FLOAT5 METHOD_ODD USAGE_POSITION 0\n"
                    "TYPE_FLOAT1 METHOD_DEFAULT USAGE_NOTHING 4\n"
                    "TYPE_FLOAT1 METHOD_DEFAULT\n" // too few words: skipped
                    "END"),
              (std::vector<Element>{{0, 0, 0xEE, 0xEE, 0, 0}, {0, 0, 0, 0, 0xEE, 4}, End}));
}

// The offset runs on across streams: FLOAT3 and D3DCOLOR take 12 + 4 bytes, so the element of
// stream 1 lies at 16. The register number is dropped, and usage and index stay 0 for each
// element.
TEST_F(VertexFormatTest, TheOlderFormWarnsAndNeverResetsItsOffset) {
    EXPECT_EQ(
        Parse("STREAM 0\n"
              "REG 0 FLOAT3\n"
              "REG 1 D3DCOLOR\n"
              "REG 2 FLOAT9\n" // no element
              "STREAM 1\n"
              "REG 3 UBYTE4\n"
              "END\n"),
        (std::vector<Element>{{0, 0, 2, 0, 0, 0}, {0, 12, 4, 0, 0, 0}, {1, 16, 5, 0, 0, 0}, End}));
    EXPECT_EQ(g_boxes, 1);
    EXPECT_EQ(g_boxText, "Using DX8 or invalid declaration!");
    EXPECT_EQ(g_boxCaption, "Vertex Declaration");
    EXPECT_EQ(g_boxType, static_cast<UINT>(MB_SETFOREGROUND | MB_SYSTEMMODAL));
    g_boxes = 0;
    // Empty text writes nothing, not even the end element, and gives no warning.
    EXPECT_TRUE(Parse("").empty());
    EXPECT_EQ(g_boxes, 0);
}

TEST_F(VertexFormatTest, ADeclarationLongerThanTheArrayStopsAtItsEnd) {
    std::string text = "DX_STREAM 0\n";
    for (int i = 0; i < 40; ++i)
        text += "TYPE_FLOAT4 METHOD_DEFAULT USAGE_TEXCOORD " + std::to_string(i) + "\n";
    text += "END\n";
    // One element more than the parser is told about, so that a write past the end lands in memory
    // the test owns and can check.
    std::vector<D3DVERTEXELEMENT9> array(5 + 1);
    array[5] = {0x1234, 0x5678, 0, 0, 0, 0}; // beyond the room given
    ZK.ParseVertexDecl(text.c_str(), array.data(), 5);
    // Five FLOAT4 elements fit, the last at 4 * 16 = 64. It fills the final slot, so no end
    // element follows and a reader must go by the capacity.
    EXPECT_EQ(array[4].Offset, 64);
    EXPECT_EQ(array[4].UsageIndex, 4);
    EXPECT_EQ(array[5].Stream, 0x1234);
    EXPECT_EQ(array[5].Offset, 0x5678);
    // Words longer than 127 characters are cut, not overrun.
    const std::string longWord(5000, 'X');
    long size = 0;
    EXPECT_EQ(ZK.ParseFVF(longWord.c_str(), &size), 0);
    EXPECT_EQ(size, 0);
}

// The number of texture sets is in the low four bits, from 1 to 8: 0x13 gives three, while 0x10
// has a count of 0 and gives null just as 0 and 9 do.
TEST_F(VertexFormatTest, BuiltInShaderDeclarationsByTextureSets) {
    EXPECT_EQ(ZK.GetVertexShaderDecl(0), nullptr);
    EXPECT_EQ(ZK.GetVertexShaderDecl(9), nullptr);
    EXPECT_EQ(ZK.GetVertexShaderDecl(0x10), nullptr);
    const D3DVERTEXELEMENT9* three = ZK.GetVertexShaderDecl(0x13);
    ASSERT_NE(three, nullptr);
    std::vector<Element> elements;
    for (const D3DVERTEXELEMENT9* e = three; e->Stream != 0xFF; ++e)
        elements.push_back({e->Stream, e->Offset, e->Type, e->Method, e->Usage, e->UsageIndex});
    // Three FLOAT3 elements for position, normal and colour end at byte 36. The texture sets
    // follow at 8 bytes each, at 36, 44 and 52.
    EXPECT_EQ(elements, (std::vector<Element>{{0, 0, 2, 0, 0, 0},
                                              {0, 12, 2, 0, 3, 0},
                                              {0, 24, 2, 0, 10, 0},
                                              {0, 36, 1, 0, 5, 0},
                                              {0, 44, 1, 0, 5, 1},
                                              {0, 52, 1, 0, 5, 2}}));
    const D3DVERTEXELEMENT9* eight = ZK.GetVertexShaderDecl(8);
    ASSERT_NE(eight, nullptr);
    // Index 10 is the eighth set, after three fixed elements and seven sets: 36 + 7 * 8 = 92, and
    // its own 8 bytes make 100.
    EXPECT_EQ(eight[10].Offset + 8, 100); // the last set ends the 100-byte vertex
    EXPECT_EQ(eight[11].Stream, 0xFF);
    EXPECT_EQ(eight[11].Type, D3DDECLTYPE_UNUSED);
}

TEST(VertexShaderConstantTest, RegistersGoToTheDevice) {
    HWND window = RecordingEngine::Start(32, 32);
    ASSERT_NE(window, nullptr);
    const float values[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // The count is in registers of four floats, so the eight values fill registers 10 and 11.
    ZK.SetVertexShaderConstant(10, values, 2);
    ZK.SetVertexShaderConstant(0, nullptr, 1); // nothing to send
    float back[8] = {};
    ZK.Device->GetVertexShaderConstantF(10, back, 2);
    EXPECT_EQ(std::vector<float>(back, back + 8), std::vector<float>(values, values + 8));
    RecordingEngine::Stop(window);
}

} // namespace VertexFormatTestFile
