// Stand-in: the game camera; moves nothing yet. Keeps the element it loaded
// (loading again replaces it, as the common camera limits do) and writes it
// back unchanged.
#pragma once

#include <string>

#include "App/Data/TXMLDoc.h"

class BLCameraPath;

class BLCamera {
public:
    explicit BLCamera(const std::string& name = std::string()) : m_strName(name) {}
    virtual ~BLCamera() = default;
    virtual void UpdateCamera(float) {}
    virtual void Activate() {}
    virtual void StartCameraPath(BLCameraPath*) {}
    virtual bool IsPathRunning() const { return false; }
    virtual void Load(TXMLNode* node) { m_Element.Overlay(node); }
    virtual TXMLNode* Save(TXMLNode* parent) { return m_Element.WriteTo(parent); }
    virtual void Reset() {}
    virtual void ApplyShadowSettings() {}
    virtual bool IsLocked() const { return m_bLocked; }
    const std::string& GetName() const { return m_strName; }

    std::string m_strName;
    bool m_bLocked = false; // scripted camera moves lock it
    TXMLKeptElement m_Element;
};
