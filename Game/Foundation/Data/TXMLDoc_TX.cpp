// The TinyXML-backed XML model. Files are read as raw bytes into TinyXML, which
// parses them; the parsed elements are copied into the game's own tree. Saving
// builds a TinyXML document from that tree and prints it beside the file,
// then puts it in the file's place. Nesting and the attributes per element are
// checked before TinyXML sees a file, because its parser recurses per element
// and checks each attribute against all before.
#include "Foundation/Data/TXMLDoc_TX.h"

#include <cerrno>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tinyxml.h>

#include "System/Win32.h"
#include "System/Win32Files.h"

namespace {

// atoi's reading (leading blanks, a sign, the digits that follow) without its
// undefined result on overflow: values outside int saturate.
int ReadInt(const std::string& text) {
    errno = 0;
    // strtol clamps to the range of long. Where long is wider than int, the comparisons below do
    // the rest: "3000000000" becomes 2147483647. Text without leading digits reads as 0, and
    // "12abc" as 12.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

float ReadFloat(const std::string& text) {
    // Reading stops at the first character that does not fit a number, and text that holds none
    // gives 0. "nan" and "inf" are accepted as numbers, so a value from a file may not be finite.
    return static_cast<float>(std::atof(text.c_str()));
}

// True when the elements of the text never nest deeper than limit and none
// has more than attributeLimit attributes. Comments, CDATA, declarations and
// quoted attribute values are skipped, so their contents cannot count as
// elements or attributes.
bool ShapeWithin(const std::string& text, int limit, int attributeLimit) {
    // A single pass without recursion: depth counts the elements open at this point and at is the
    // next unread character.
    int depth = 0;
    const std::size_t size = text.size();
    std::size_t at = 0;
    auto skipPast = [&](const char* end) {
        // A missing end mark moves to the end of the text, which ends the scan; judging the broken
        // markup is left to the parser.
        const std::size_t found = text.find(end, at);
        at = found == std::string::npos ? size : found + std::strlen(end);
    };
    while (at < size) {
        if (text[at] != '<') {
            ++at;
            continue;
        }
        // Comments and CDATA must be tested before the general "<!" case, which stops at the first
        // ">" and would count a tag inside a comment as an element.
        if (text.compare(at, 4, "<!--") == 0) {
            // The opening mark is stepped over first, so that its own dashes cannot count as part
            // of the closing "-->".
            at += 4;
            skipPast("-->");
        } else if (text.compare(at, 9, "<![CDATA[") == 0) {
            at += 9;
            skipPast("]]>");
        } else if (at + 1 < size && (text[at + 1] == '?' || text[at + 1] == '!')) {
            at += 2;
            skipPast(">");
        } else if (at + 1 < size && text[at + 1] == '/') {
            --depth;
            at += 2;
            skipPast(">");
        } else {
            ++at;
            char quote = 0;
            char last = 0;
            int attributes = 0;
            while (at < size) {
                const char c = text[at++];
                // Inside a quoted value ">", "=" and "/" are plain text, so a="x>y" does not end
                // the tag.
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if ((c == '"' || c == '\'') && last == '=') {
                    quote = c; // only a value opens a quote, as the parser reads it
                } else if (c == '>') {
                    // Leaving here skips the update of last, which therefore still holds the
                    // character before the ">" when the tag is judged below.
                    break;
                } else if (c == '=' && ++attributes > attributeLimit) {
                    return false;
                }
                // Blanks are not remembered, so in a = "x" the quote still follows an equals sign
                // and opens a value.
                if (!std::isspace(static_cast<unsigned char>(c)))
                    last = c;
            }
            // A tag ending in "/>" has no closing tag to lower the depth again, so it must not
            // raise it: <a><b/></a> goes to 1 and back to 0.
            if (last != '/' && ++depth > limit)
                return false;
        }
    }
    return true;
}

// Adds to whatever the target already holds: attributes of the same name are replaced and children
// are appended. The recursion goes as deep as the file nests, so Load must run ShapeWithin first.
void CopyIn(const TiXmlElement& from, TXMLNode& to) {
    to.SetName(from.ValueStr());
    for (const TiXmlAttribute* attribute = from.FirstAttribute(); attribute;
         attribute = attribute->Next())
        to.SetAttribute(attribute->NameTStr(), attribute->ValueStr());
    // The walk visits elements alone, so comments and text between tags do not reach the tree and
    // are gone when the file is saved again.
    for (const TiXmlElement* child = from.FirstChildElement(); child;
         child = child->NextSiblingElement())
        CopyIn(*child, *to.AddChild(child->ValueStr()));
}

bool CopyOut(const TXMLNode_TX& from, TiXmlElement& to, int depth) {
    // The root is passed as depth 1, so 256 levels are accepted and the 257th is refused. Trees
    // built in memory did not go through ShapeWithin, and this is where their depth is checked.
    if (depth > TXMLDoc::MaxDepth)
        return false;
    for (const TXMLNodeAttribute_TX* attribute : from.Attributes())
        to.SetAttribute(attribute->Name(), attribute->Value());
    for (TXMLNode_TX* child : from.Children()) {
        TiXmlElement element(child->GetName());
        // The element must be complete before it is inserted, because InsertEndChild stores a
        // copy; what is added to the local one afterwards would be lost.
        if (!CopyOut(*child, element, depth + 1))
            return false;
        to.InsertEndChild(element);
    }
    return true;
}

} // namespace

std::string TXMLFormatFloat(float value) {
    char text[64];
    // Six digits do not hold every float exactly: 16777216 is written as "1.67772e+007" and reads
    // back as 16777200.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    // The Windows runtime prints at least three exponent digits.
    std::string out(text);
    // For 0.000015 the text may be "1.5e-05": e is 3, the digits after the sign are "05", and one
    // zero is put before them to give "1.5e-005". Text without an exponent passes unchanged.
    const std::size_t e = out.find('e');
    if (e != std::string::npos && e + 2 < out.size()) {
        const std::string digits = out.substr(e + 2);
        // A runtime that already prints three digits is left alone.
        if (digits.size() < 3)
            out = out.substr(0, e + 2) + std::string(3 - digits.size(), '0') + digits;
    }
    return out;
}

// ---- Attribute ---------------------------------------------------------------------

void TXMLNodeAttribute_TX::SetValue(int value) {
    m_sValue = std::to_string(value);
}

void TXMLNodeAttribute_TX::SetValue(float value) {
    m_sValue = TXMLFormatFloat(value);
}

int TXMLNodeAttribute_TX::GetInt() {
    // Works on the stored text, so an attribute set as a float should be read as one: 1000000.0f
    // is stored as "1e+006", which reads as the int 1.
    return ReadInt(m_sValue);
}

float TXMLNodeAttribute_TX::GetFloat() {
    return ReadFloat(m_sValue);
}

// ---- Element ---------------------------------------------------------------------------

TXMLNode_TX::~TXMLNode_TX() {
    // An element owns its attributes and children, so pointers to them end with it.
    for (TXMLNodeAttribute_TX* attribute : m_Attributes)
        delete attribute;
    // Children are released without recursion, so that a tree built in memory
    // to any depth is freed without exhausting the stack.
    std::vector<TXMLNode_TX*> pending;
    pending.swap(m_Children);
    while (!pending.empty()) {
        TXMLNode_TX* node = pending.back();
        pending.pop_back();
        // The grandchildren join the list before their parent is deleted, so each nested
        // destructor finds no children and the stack stays flat.
        pending.insert(pending.end(), node->m_Children.begin(), node->m_Children.end());
        // Must come before the delete: otherwise the node's destructor would free children that
        // pending still holds, and they would be freed twice.
        node->m_Children.clear();
        delete node;
    }
}

// Looks at direct children and deletes the one found; for a pointer that is not among them nothing
// happens.
void TXMLNode_TX::RemoveChild(TXMLNode_TX* child) {
    for (auto it = m_Children.begin(); it != m_Children.end(); ++it)
        if (*it == child) {
            m_Children.erase(it);
            delete child;
            return;
        }
}

void TXMLNode_TX::Clear() {
    // The old contents move into a local element, whose destructor frees them on return. This
    // element keeps its name and its place in its parent, and pointers to its former children
    // become invalid.
    TXMLNode_TX emptied("");
    emptied.m_Children.swap(m_Children);
    emptied.m_Attributes.swap(m_Attributes);
}

TXMLNode* TXMLNode_TX::AddChild(const std::string& name) {
    // Names may repeat, since lists are stored as children of the same name. The new child belongs
    // to this element, and its pointer stays valid when the vector grows, because the vector holds
    // pointers.
    m_Children.push_back(new TXMLNode_TX(name));
    return m_Children.back();
}

TXMLNodeAttribute* TXMLNode_TX::AddAttribute(const std::string& name) {
    // Adds without looking for the same name; SetAttribute goes through Settable, which does look.
    m_Attributes.push_back(new TXMLNodeAttribute_TX(name));
    return m_Attributes.back();
}

// Setting a name already present replaces its value: a second attribute of the
// same name would be read back as the first in memory but as the last from a file.
TXMLNodeAttribute* TXMLNode_TX::Settable(const std::string& name) {
    if (TXMLNodeAttribute* existing = FindAttribute(name))
        return existing;
    return AddAttribute(name);
}

TXMLNodeAttribute* TXMLNode_TX::SetAttribute(const std::string& name, const std::string& value) {
    TXMLNodeAttribute* attribute = Settable(name);
    attribute->SetValue(value);
    return attribute;
}

TXMLNodeAttribute* TXMLNode_TX::SetAttribute(const std::string& name, int value) {
    TXMLNodeAttribute* attribute = Settable(name);
    attribute->SetValue(value);
    return attribute;
}

TXMLNodeAttribute* TXMLNode_TX::SetAttribute(const std::string& name, float value) {
    TXMLNodeAttribute* attribute = Settable(name);
    attribute->SetValue(value);
    return attribute;
}

void TXMLNode_TX::SetVector3(float x, float y, float z) {
    SetAttribute("x", x);
    SetAttribute("y", y);
    SetAttribute("z", z);
}

void TXMLNode_TX::SetVector4(float x, float y, float z, float w) {
    SetVector3(x, y, z);
    SetAttribute("w", w);
}

void TXMLNode_TX::SetMatrix(const D3DXMATRIX& matrix) {
    // The matrix converts to a pointer to its 16 floats, stored row by row, which the index row *
    // 4 + column relies on.
    const float* values = matrix;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            // Row and column count from 0: row 1, column 3 gives "m13" and values[7], which D3DX
            // itself calls _24. The fourth character ends the string.
            const char name[4] = {'m', static_cast<char>('0' + row),
                                  static_cast<char>('0' + column), 0};
            SetAttribute(name, values[row * 4 + column]);
        }
}

TXMLNode* TXMLNode_TX::AddChildAttribute(const std::string& childName,
                                         const std::string& attributeName,
                                         const std::string& value) {
    // Appends a child even when one of that name exists; FindChild would then still return the
    // earlier one.
    TXMLNode* child = AddChild(childName);
    child->SetAttribute(attributeName, value);
    return child;
}

TXMLNode* TXMLNode_TX::AddChildInt(const std::string& childName, int value) {
    TXMLNode* child = AddChild(childName);
    // The name "x" is also that of a vector's first component, so GetChildVector3 on this child
    // takes the number as x and its fallbacks for y and z.
    child->SetAttribute("x", value);
    return child;
}

TXMLNode* TXMLNode_TX::AddChildBool(const std::string& childName, bool value) {
    // Stored as a number, to match GetChildBool, which reads the value back through GetChildInt.
    return AddChildInt(childName, value ? 1 : 0);
}

TXMLNode* TXMLNode_TX::AddChildFloat(const std::string& childName, float value) {
    TXMLNode* child = AddChild(childName);
    child->SetAttribute("x", value);
    return child;
}

TXMLNode* TXMLNode_TX::AddChildVector3(const std::string& childName, const D3DXVECTOR3& value) {
    TXMLNode* child = AddChild(childName);
    child->SetVector3(value.x, value.y, value.z);
    return child;
}

TXMLNode* TXMLNode_TX::AddChildVector4(const std::string& childName, float x, float y, float z,
                                       float w) {
    TXMLNode* child = AddChild(childName);
    child->SetVector4(x, y, z, w);
    return child;
}

TXMLNode* TXMLNode_TX::AddChildMatrix(const std::string& childName, const D3DXMATRIX& matrix) {
    TXMLNode* child = AddChild(childName);
    child->SetMatrix(matrix);
    return child;
}

TXMLNodeAttribute_TX* TXMLNode_TX::FindAttribute(const std::string& name) {
    // Names are compared exactly, including case, and the first match wins.
    for (TXMLNodeAttribute_TX* attribute : m_Attributes)
        if (attribute->Name() == name)
            return attribute;
    return nullptr;
}

std::string TXMLNode_TX::GetAttribute(const std::string& name, const std::string& fallback) {
    TXMLNodeAttribute_TX* attribute = FindAttribute(name);
    return attribute ? attribute->GetValue() : fallback;
}

int TXMLNode_TX::GetAttributeInt(const std::string& name, int fallback) {
    TXMLNodeAttribute_TX* attribute = FindAttribute(name);
    // The fallback stands for a missing attribute alone; one that is present but empty or not a
    // number gives 0.
    return attribute ? attribute->GetInt() : fallback;
}

float TXMLNode_TX::GetAttributeFloat(const std::string& name, float fallback) {
    TXMLNodeAttribute_TX* attribute = FindAttribute(name);
    return attribute ? attribute->GetFloat() : fallback;
}

D3DXVECTOR3 TXMLNode_TX::GetVector3(float x, float y, float z) {
    // Each component falls back on its own, so an element with just y="2" keeps the caller's x and
    // z.
    return D3DXVECTOR3(GetAttributeFloat("x", x), GetAttributeFloat("y", y),
                       GetAttributeFloat("z", z));
}

D3DXVECTOR4 TXMLNode_TX::GetVector4(float x, float y, float z, float w) {
    return D3DXVECTOR4(GetAttributeFloat("x", x), GetAttributeFloat("y", y),
                       GetAttributeFloat("z", z), GetAttributeFloat("w", w));
}

D3DXMATRIX TXMLNode_TX::GetMatrix() {
    D3DXMATRIX matrix;
    float* values = matrix;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            const char name[4] = {'m', static_cast<char>('0' + row),
                                  static_cast<char>('0' + column), 0};
            // A missing entry becomes 0, not the identity's value, so an element without any of
            // these attributes gives an all-zero matrix.
            values[row * 4 + column] = GetAttributeFloat(name, 0.0f);
        }
    return matrix;
}

TXMLNode* TXMLNode_TX::FindChild(const std::string& name) {
    // Direct children alone are searched, not deeper levels.
    for (TXMLNode_TX* child : m_Children)
        if (child->m_sName == name)
            return child;
    return nullptr;
}

TXMLNode* TXMLNode_TX::FindNextChild(TXMLNode* previous, const std::string& name) {
    // A null previous starts the walk, so a loop can begin with null and pass each result back in
    // until null returns.
    if (!previous)
        return FindChild(name);
    std::size_t at = 0;
    // The position is found again from the start on each call, so walking a long list this way
    // takes time that grows with the square of its length; TXMLGetChildren avoids that.
    while (at < m_Children.size() && m_Children[at] != previous)
        ++at;
    // Steps past previous itself. When previous is not a child here, at is already at the end and
    // the result is null.
    for (++at; at < m_Children.size(); ++at)
        if (m_Children[at]->m_sName == name)
            return m_Children[at];
    return nullptr;
}

std::string TXMLNode_TX::GetChildAttribute(const std::string& childName,
                                           const std::string& attributeName,
                                           const std::string& fallback) {
    TXMLNode* child = FindChild(childName);
    // The fallback serves both a missing child and a child without the attribute.
    return child ? child->GetAttribute(attributeName, fallback) : fallback;
}

int TXMLNode_TX::GetChildInt(const std::string& childName, int fallback) {
    TXMLNode* child = FindChild(childName);
    return child ? child->GetInt(fallback) : fallback;
}

bool TXMLNode_TX::GetChildBool(const std::string& childName, bool fallback) {
    // Any number other than 0 counts as true; the fallback travels through the same conversion.
    return GetChildInt(childName, fallback ? 1 : 0) != 0;
}

float TXMLNode_TX::GetChildFloat(const std::string& childName, float fallback) {
    TXMLNode* child = FindChild(childName);
    return child ? child->GetFloat(fallback) : fallback;
}

D3DXVECTOR3 TXMLNode_TX::GetChildVector3(const std::string& childName, float x, float y, float z) {
    TXMLNode* child = FindChild(childName);
    return child ? child->GetVector3(x, y, z) : D3DXVECTOR3(x, y, z);
}

D3DXVECTOR4 TXMLNode_TX::GetChildVector4(const std::string& childName, float x, float y, float z,
                                         float w) {
    TXMLNode* child = FindChild(childName);
    return child ? child->GetVector4(x, y, z, w) : D3DXVECTOR4(x, y, z, w);
}

D3DXMATRIX TXMLNode_TX::GetChildMatrix(const std::string& childName, const D3DXMATRIX& fallback) {
    TXMLNode* child = FindChild(childName);
    // The fallback is used when the child is missing; a child that lacks some entries gets zeros
    // for them from GetMatrix.
    return child ? child->GetMatrix() : fallback;
}

// ---- Document -------------------------------------------------------------------------

TXMLDoc_TX::~TXMLDoc_TX() {
    delete m_pRoot;
}

bool TXMLDoc_TX::Load(const std::string& path) {
    // Binary mode hands over the bytes unchanged; the line ends are converted further down.
    FILE* file = Platform::OpenFile(path.c_str(), "rb");
    if (!file)
        return false;
    std::string text;
    char chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, got);
    // fread returns 0 both at the end and on an error, so the error flag tells them apart, and it
    // must be read before the file is closed.
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    // A UTF-8 byte-order mark, as editors write it, is no part of the text.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    // Must stay ahead of Parse, whose recursion and duplicate check it bounds. The tree is first
    // touched after the parse has succeeded, so a failed load leaves it as it was.
    if (readError || !ShapeWithin(text, MaxDepth, MaxAttributes))
        return false;
    // TinyXML's file loader turns line-end pairs and lone carriage returns
    // into line feeds before parsing; parsing from memory needs the same.
    std::string normal;
    normal.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A pair becomes one line feed and a lone carriage return also becomes one: "a\r\n\rb"
        // turns into "a\n\nb".
        if (text[i] == '\r') {
            normal += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (text[i] == '\0') {
            break; // the parser reads a zero-terminated text
        } else {
            normal += text[i];
        }
    }
    TiXmlDocument parsed;
    // The legacy encoding makes the parser take the text byte by byte instead of as UTF-8
    // sequences.
    parsed.Parse(normal.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    if (parsed.Error())
        return false;
    // The first top-level element becomes the root; anything after it is not copied.
    const TiXmlElement* element = parsed.FirstChildElement();
    if (!element)
        return false;
    // An existing root is kept and added to, so loading a second file into the same document
    // appends its children after the old ones.
    if (!m_pRoot)
        m_pRoot = new TXMLNode_TX("");
    CopyIn(*element, *m_pRoot);
    return true;
}

bool TXMLDoc_TX::Save(const std::string& path) {
    TiXmlDocument printed;
    // Without a root an empty document is written, which Load would refuse for lack of an element.
    if (m_pRoot) {
        TiXmlElement root(m_pRoot->GetName());
        // A tree that is too deep is refused before any file is opened.
        if (!CopyOut(*m_pRoot, root, 1))
            return false;
        printed.InsertEndChild(root);
    }
    // Printed beside the file and then put in its place, so that a process
    // killed while printing leaves the old file whole (saves and profiles are
    // written this way).
    const std::string temporary = path + ".tmp";
    FILE* file = Platform::OpenFile(temporary.c_str(), "w");
    if (!file)
        return false;
    const bool written = printed.SaveFile(file);
    // fclose stands first so that it runs whatever written says. It can fail while flushing the
    // last buffered data, and the file must be closed before it is moved.
    if (std::fclose(file) != 0 || !written ||
        !MoveFileExA(temporary.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // The half-made file is removed, and the file at path still has its former contents.
        DeleteFileA(temporary.c_str());
        return false;
    }
    return true;
}

bool TXMLDoc_TX::SetRoot(TXMLNode* root) {
    auto* node = dynamic_cast<TXMLNode_TX*>(root);
    if (root && !node)
        return false; // another model's element cannot join this tree
    // The document takes ownership of the new root and frees the former tree, so root must not be
    // part of that tree. Null leaves the document empty.
    delete m_pRoot;
    m_pRoot = node;
    return true;
}

TXMLNode* TXMLDoc_TX::CreateNode(const std::string& name) {
    // The caller owns the new element until SetRoot hands it to a document.
    return new TXMLNode_TX(name);
}

TXMLNodeAttribute* TXMLDoc_TX::CreateAttribute(const std::string& name) {
    return new TXMLNodeAttribute_TX(name);
}

TXMLNode* TXMLDoc_TX::GetRoot(const std::string& name) {
    // An empty name asks for the root whatever it is called; any other name must match it exactly.
    if (name.empty() || !m_pRoot)
        return m_pRoot;
    return m_pRoot->GetName() == name ? m_pRoot : nullptr;
}

TXMLDoc* TXMLDoc::Create() {
    TXMLDoc* doc = new TXMLDoc_TX;
    if (!doc->Init()) {
        delete doc;
        return nullptr;
    }
    return doc;
}

TXMLDoc* TXMLDoc::CreateFromFile(const std::string& path) {
    TXMLDoc* doc = Create();
    // The caller owns the document returned; one whose load failed is deleted here.
    if (doc && !doc->Load(path)) {
        delete doc;
        return nullptr;
    }
    return doc;
}

// ---- Helpers over the model ----------------------------------------------------------

namespace {

// Copies attributes and children but not the name, which the caller has already given to the
// target. A refusal for depth leaves a partial copy behind, so the caller must deal with it.
bool CopyTree(const TXMLNode_TX& from, TXMLNode_TX& to, int depth) {
    if (depth > TXMLDoc::MaxDepth)
        return false;
    for (const TXMLNodeAttribute_TX* attribute : from.Attributes())
        to.SetAttribute(attribute->Name(), attribute->Value());
    for (const TXMLNode_TX* child : from.Children())
        if (!CopyTree(*child, *static_cast<TXMLNode_TX*>(to.AddChild(child->Name())), depth + 1))
            return false;
    return true;
}

} // namespace

std::vector<TXMLNode*> TXMLGetChildren(TXMLNode* node) {
    std::vector<TXMLNode*> children;
    // The cast gives null for a null node, which leaves the list empty. The list is a snapshot of
    // pointers that the node still owns; children added later do not appear in it.
    if (auto* tx = dynamic_cast<TXMLNode_TX*>(node))
        children.assign(tx->Children().begin(), tx->Children().end());
    return children;
}

TXMLNode* TXMLCopyElement(TXMLNode* parent, TXMLNode* source) {
    auto* from = dynamic_cast<TXMLNode_TX*>(source);
    auto* to = dynamic_cast<TXMLNode_TX*>(parent);
    if (!from || !to)
        return nullptr;
    auto* copy = static_cast<TXMLNode_TX*>(to->AddChild(from->Name()));
    if (!CopyTree(*from, *copy, 1)) {
        // Takes the partial copy out again, so a refused source leaves parent as it was.
        to->RemoveChild(copy);
        return nullptr;
    }
    return copy;
}

TXMLKeptElement::TXMLKeptElement() = default;
TXMLKeptElement::~TXMLKeptElement() = default;

void TXMLKeptElement::Keep(TXMLNode* node) {
    m_pHolder.reset();
    if (!node)
        return;
    auto holder = std::make_unique<TXMLNode_TX>("");
    // The holder is stored once the copy has succeeded, so after a refused copy nothing is kept,
    // not even the former element.
    if (TXMLCopyElement(holder.get(), node))
        m_pHolder = std::move(holder);
}

void TXMLKeptElement::Overlay(TXMLNode* node) {
    auto* kept = static_cast<TXMLNode_TX*>(Get());
    auto* from = dynamic_cast<TXMLNode_TX*>(node);
    // Without a kept element the node is kept whole; with one, a null node changes nothing.
    if (!kept || !from) {
        if (!kept)
            Keep(node);
        return;
    }
    for (const TXMLNode_TX* child : from->Children()) {
        auto* target = static_cast<TXMLNode_TX*>(kept->FindChild(child->Name()));
        if (target) {
            // CopyTree adds to its target, so without this the old children would stay beside the
            // new ones, as would old attributes that the new child lacks.
            target->Clear();
            // The target lies one level below the kept element, which is level 1, so the depth
            // count starts at 2.
            CopyTree(*child, *target, 2);
        } else {
            // The cast away from const is needed for the parameter type; the source is read and
            // not changed.
            TXMLCopyElement(kept, const_cast<TXMLNode_TX*>(child));
        }
    }
}

TXMLNode* TXMLKeptElement::WriteTo(TXMLNode* parent) const {
    TXMLNode* kept = Get();
    // The parent receives its own copy, so the kept element stays here and can be written again.
    return kept ? TXMLCopyElement(parent, kept) : nullptr;
}

TXMLNode* TXMLKeptElement::Get() const {
    const auto* holder = static_cast<const TXMLNode_TX*>(m_pHolder.get());
    // The holder has a single child, the copy that Keep made, and the pointer returned is valid
    // until the next Keep or the end of this object.
    return holder && !holder->Children().empty() ? holder->Children().front() : nullptr;
}
