// The XML object model every game file is read and written through: abstract
// document, element and attribute, with typed values (numbers as decimal text,
// bools as 0/1, single values as attribute "x" of a child, vectors x y z w,
// matrices m00..m33) and getters that fall back to a default. TXMLDoc_TX.cpp
// holds the one implementation, a tree of our own that TinyXML reads and prints.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "D3DX/Math/D3DX9Math.h"

class TXMLNode;

class TXMLNodeAttribute {
public:
    virtual ~TXMLNodeAttribute() = default;
    virtual void SetName(const std::string& name) = 0;
    virtual void SetValue(const std::string& value) = 0;
    virtual void SetValue(int value) = 0;
    virtual void SetValue(float value) = 0;
    virtual std::string GetValue() = 0;
    virtual int GetInt() = 0;
    virtual float GetFloat() = 0;
};

class TXMLNode {
public:
    virtual ~TXMLNode() = default;
    virtual void SetName(const std::string& name) = 0;
    virtual TXMLNode* AddChild(const std::string& name) = 0;
    virtual TXMLNodeAttribute* AddAttribute(const std::string& name) = 0;
    virtual TXMLNodeAttribute* SetAttribute(const std::string& name, const std::string& value) = 0;
    virtual TXMLNodeAttribute* SetAttribute(const std::string& name, int value) = 0;
    virtual TXMLNodeAttribute* SetAttribute(const std::string& name, float value) = 0;
    virtual void SetVector3(float x, float y, float z) = 0;
    virtual void SetVector4(float x, float y, float z, float w) = 0;
    virtual void SetMatrix(const D3DXMATRIX& matrix) = 0;
    virtual TXMLNode* AddChildAttribute(const std::string& childName,
                                        const std::string& attributeName,
                                        const std::string& value) = 0;
    virtual TXMLNode* AddChildInt(const std::string& childName, int value) = 0;
    virtual TXMLNode* AddChildBool(const std::string& childName, bool value) = 0;
    virtual TXMLNode* AddChildFloat(const std::string& childName, float value) = 0;
    virtual TXMLNode* AddChildVector3(const std::string& childName, const D3DXVECTOR3& value) = 0;
    virtual TXMLNode* AddChildVector4(const std::string& childName, float x, float y, float z,
                                      float w) = 0;
    virtual TXMLNode* AddChildMatrix(const std::string& childName, const D3DXMATRIX& matrix) = 0;
    virtual std::string GetName() = 0;
    virtual std::string GetAttribute(const std::string& name, const std::string& fallback) = 0;
    virtual int GetAttributeInt(const std::string& name, int fallback) = 0;
    virtual float GetAttributeFloat(const std::string& name, float fallback) = 0;
    virtual int GetInt(int fallback) = 0;
    virtual float GetFloat(float fallback) = 0;
    virtual D3DXVECTOR3 GetVector3(float x, float y, float z) = 0;
    virtual D3DXVECTOR4 GetVector4(float x, float y, float z, float w) = 0;
    virtual D3DXMATRIX GetMatrix() = 0;
    virtual TXMLNode* FindChild(const std::string& name) = 0;
    virtual TXMLNode* FindNextChild(TXMLNode* previous, const std::string& name) = 0;
    virtual std::string GetChildAttribute(const std::string& childName,
                                          const std::string& attributeName,
                                          const std::string& fallback) = 0;
    virtual int GetChildInt(const std::string& childName, int fallback) = 0;
    virtual bool GetChildBool(const std::string& childName, bool fallback) = 0;
    virtual float GetChildFloat(const std::string& childName, float fallback) = 0;
    virtual D3DXVECTOR3 GetChildVector3(const std::string& childName, float x, float y,
                                        float z) = 0;
    virtual D3DXVECTOR4 GetChildVector4(const std::string& childName, float x, float y, float z,
                                        float w) = 0;
    virtual D3DXMATRIX GetChildMatrix(const std::string& childName, const D3DXMATRIX& fallback) = 0;
};

class TXMLDoc {
public:
    // Deeper element nesting than this is refused when a file is loaded or
    // saved: real game files stay far below it, and the tree is walked
    // recursively.
    static constexpr int MaxDepth = 256;
    // More attributes on one element than this are refused when a file is
    // loaded: the parser's duplicate check takes time that grows with the
    // square of the count.
    static constexpr int MaxAttributes = 1024;

    virtual ~TXMLDoc() = default;
    virtual bool Init() = 0;
    virtual bool Load(const std::string& path) = 0;
    virtual bool Save(const std::string& path) = 0;
    virtual bool SetRoot(TXMLNode* root) = 0;
    virtual TXMLNode* CreateNode(const std::string& name) = 0;
    virtual TXMLNodeAttribute* CreateAttribute(const std::string& name) = 0;
    virtual TXMLNode* GetRoot(const std::string& name) = 0;

    // A new empty document (TinyXML-backed) after Init, or null.
    static TXMLDoc* Create();
    // A new document with the file loaded, or null when it cannot be read.
    static TXMLDoc* CreateFromFile(const std::string& path);
};

// Float text as the game's files hold it: six significant digits in general
// notation with the exponent in at least three digits ("1.5e-005").
std::string TXMLFormatFloat(float value);

// Every child element of a node, whatever its name, in document order (none for
// a null node).
std::vector<TXMLNode*> TXMLGetChildren(TXMLNode* node);
// Appends a deep copy of source (its name, attributes and children) to parent
// and returns the copy; null when either is null or source is deeper than
// TXMLDoc::MaxDepth.
TXMLNode* TXMLCopyElement(TXMLNode* parent, TXMLNode* source);

// An element kept as it was read, to be written back unchanged: what the
// classes that do not read their elements yet keep so that files round-trip.
class TXMLKeptElement {
public:
    TXMLKeptElement();
    ~TXMLKeptElement();
    TXMLKeptElement(const TXMLKeptElement&) = delete;
    TXMLKeptElement& operator=(const TXMLKeptElement&) = delete;

    // Keeps a copy of node (null forgets what was kept).
    void Keep(TXMLNode* node);
    // Loading again over a kept element: each child of node replaces, in
    // place, the kept child of its name (or is appended); without a kept
    // element, Keep.
    void Overlay(TXMLNode* node);
    // Appends a copy of the kept element to parent; null when nothing is kept.
    TXMLNode* WriteTo(TXMLNode* parent) const;
    // The kept element (read-only use), or null.
    TXMLNode* Get() const;

private:
    std::unique_ptr<TXMLNode> m_pHolder; // a nameless holder with the copy as its child
};
