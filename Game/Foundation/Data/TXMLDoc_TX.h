// The TinyXML-backed XML model: the game's own tree of elements and attributes
// in insertion order (linear lookups, first match wins). TinyXML only parses a
// file into this tree and prints the tree back; strings pass through as bytes.
#pragma once

#include <memory>
#include <vector>

#include "Foundation/Data/TXMLDoc.h"

// Keeps an XML document in memory as a tree: a document points to one root node, and nodes hold
// child nodes and attributes. An attribute stores its value as text alone, so numbers pass through
// that text on the way in and out. Callers work through the abstract base classes, while the
// concrete types add const accessors that walk the tree without copying. Nodes hold what is below
// them by raw pointer, so a pointer to a child or attribute is good until that item is removed or
// its parent is cleared.
class TXMLNodeAttribute_TX final : public TXMLNodeAttribute {
public:
    // The value starts as an empty string and stays so until a SetValue call.
    explicit TXMLNodeAttribute_TX(std::string name) : m_sName(std::move(name)) {}
    // Renaming does not look at the other attributes of the node, so two can end up with one name;
    // a lookup by that name then stops at the earlier one.
    void SetName(const std::string& name) override { m_sName = name; }
    void SetValue(const std::string& value) override { m_sValue = value; }
    void SetValue(int value) override;
    // A double converts to int and to float equally well, so a call with 1.5 is ambiguous and does
    // not compile; pass 1.5f.
    void SetValue(float value) override;
    std::string GetValue() override { return m_sValue; }
    int GetInt() override;
    float GetFloat() override;

    const std::string& Name() const { return m_sName; }
    // Returns a reference to the stored text, unlike GetValue, which copies. Do not keep it past a
    // SetValue call or the attribute's lifetime.
    const std::string& Value() const { return m_sValue; }

private:
    std::string m_sName;
    std::string m_sValue;
};

// Pass nodes by pointer: a member-wise copy would leave two nodes holding the same children and
// attributes.
class TXMLNode_TX final : public TXMLNode {
public:
    explicit TXMLNode_TX(std::string name) : m_sName(std::move(name)) {}
    ~TXMLNode_TX() override;

    void SetName(const std::string& name) override { m_sName = name; }
    TXMLNode* AddChild(const std::string& name) override;
    TXMLNodeAttribute* AddAttribute(const std::string& name) override;
    TXMLNodeAttribute* SetAttribute(const std::string& name, const std::string& value) override;
    TXMLNodeAttribute* SetAttribute(const std::string& name, int value) override;
    TXMLNodeAttribute* SetAttribute(const std::string& name, float value) override;
    void SetVector3(float x, float y, float z) override;
    void SetVector4(float x, float y, float z, float w) override;
    void SetMatrix(const D3DXMATRIX& matrix) override;
    TXMLNode* AddChildAttribute(const std::string& childName, const std::string& attributeName,
                                const std::string& value) override;
    TXMLNode* AddChildInt(const std::string& childName, int value) override;
    TXMLNode* AddChildBool(const std::string& childName, bool value) override;
    TXMLNode* AddChildFloat(const std::string& childName, float value) override;
    TXMLNode* AddChildVector3(const std::string& childName, const D3DXVECTOR3& value) override;
    TXMLNode* AddChildVector4(const std::string& childName, float x, float y, float z,
                              float w) override;
    TXMLNode* AddChildMatrix(const std::string& childName, const D3DXMATRIX& matrix) override;
    std::string GetName() override { return m_sName; }
    std::string GetAttribute(const std::string& name, const std::string& fallback) override;
    int GetAttributeInt(const std::string& name, int fallback) override;
    float GetAttributeFloat(const std::string& name, float fallback) override;
    // A single number lives in the attribute named "x", so this is GetAttributeInt under that
    // fixed name, with the caller's fallback handed on.
    int GetInt(int fallback) override { return GetAttributeInt("x", fallback); }
    float GetFloat(float fallback) override { return GetAttributeFloat("x", fallback); }
    D3DXVECTOR3 GetVector3(float x, float y, float z) override;
    D3DXVECTOR4 GetVector4(float x, float y, float z, float w) override;
    D3DXMATRIX GetMatrix() override;
    TXMLNode* FindChild(const std::string& name) override;
    TXMLNode* FindNextChild(TXMLNode* previous, const std::string& name) override;
    std::string GetChildAttribute(const std::string& childName, const std::string& attributeName,
                                  const std::string& fallback) override;
    int GetChildInt(const std::string& childName, int fallback) override;
    bool GetChildBool(const std::string& childName, bool fallback) override;
    float GetChildFloat(const std::string& childName, float fallback) override;
    D3DXVECTOR3 GetChildVector3(const std::string& childName, float x, float y, float z) override;
    D3DXVECTOR4 GetChildVector4(const std::string& childName, float x, float y, float z,
                                float w) override;
    D3DXMATRIX GetChildMatrix(const std::string& childName, const D3DXMATRIX& fallback) override;

    // This is the live list, not a snapshot. Adding or removing children while looping over it can
    // invalidate the loop's iterators, so collect the nodes to remove first.
    const std::vector<TXMLNode_TX*>& Children() const { return m_Children; }
    const std::string& Name() const { return m_sName; }
    // Deletes one child of this node (nothing for a node that is no child).
    void RemoveChild(TXMLNode_TX* child);
    // Deletes every attribute and child.
    void Clear();
    const std::vector<TXMLNodeAttribute_TX*>& Attributes() const { return m_Attributes; }

private:
    TXMLNodeAttribute_TX* FindAttribute(const std::string& name);
    TXMLNodeAttribute* Settable(const std::string& name);

    std::string m_sName;
    // Owned by this node through raw pointers, as RemoveChild and Clear delete them. The vector's
    // order is the order of the elements in the document.
    std::vector<TXMLNode_TX*> m_Children;
    // Owned like the children; Clear deletes these too.
    std::vector<TXMLNodeAttribute_TX*> m_Attributes;
};

class TXMLDoc_TX final : public TXMLDoc {
public:
    ~TXMLDoc_TX() override;
    // There is nothing to prepare, so this cannot fail.
    bool Init() override { return true; }
    bool Load(const std::string& path) override;
    bool Save(const std::string& path) override;
    bool SetRoot(TXMLNode* root) override;
    TXMLNode* CreateNode(const std::string& name) override;
    TXMLNodeAttribute* CreateAttribute(const std::string& name) override;
    TXMLNode* GetRoot(const std::string& name) override;

private:
    // Null in a new document, so code that uses it must allow for a document without a root.
    TXMLNode_TX* m_pRoot = nullptr;
};
