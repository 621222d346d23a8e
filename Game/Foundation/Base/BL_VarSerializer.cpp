// The variable serializer and its holders.
#include "Foundation/Base/BL_VarSerializer.h"

#include "Foundation/Data/TXMLDoc.h"
#include "Foundation/Support/BL_Util.h"
#include "Foundation/Support/Logger.h"
#include "Core/Engine/ZK_Engine.h"

using Zelkor::ZK;

// The int and unsigned holders inherit BLIntSaver and BLVarPtrHolder side by side, so this casts
// across from one base to the other. It yields null, after the fatal error, for a class that has
// only the BLIntSaver side.
int* BLVarSerializer::BLIntSaver::IntPtr() {
    auto* holder = dynamic_cast<BLVarPtrHolder*>(this);
    if (!holder) {
        ZK.FatalError("This must not be happened", "Error");
        return nullptr;
    }
    // An unsigned member passes through here as an int with the same bits: 4294967295 is saved as
    // -1 and becomes 4294967295 again when loaded.
    return static_cast<int*>(holder->GetVarPtr());
}

void BLVarSerializer::BLIntSaver::Save(TXMLNode* element, const std::string& name) {
    if (int* value = IntPtr())
        element->AddChildInt(name, *value);
}

void BLVarSerializer::BLIntSaver::Load(TXMLNode* element, const std::string& name) {
    // The member's present value goes in as the fallback, so a default set before loading survives
    // when the element has no such child. The other value holders do the same.
    if (int* value = IntPtr())
        *value = element->GetChildInt(name, *value);
}

void BLVarSerializer::TBLVarPtrHolder<bool>::Save(TXMLNode* element, const std::string& name) {
    element->AddChildBool(name, *m_pVar);
}
void BLVarSerializer::TBLVarPtrHolder<bool>::Load(TXMLNode* element, const std::string& name) {
    *m_pVar = element->GetChildBool(name, *m_pVar);
}
void BLVarSerializer::TBLVarPtrHolder<float>::Save(TXMLNode* element, const std::string& name) {
    element->AddChildFloat(name, *m_pVar);
}
void BLVarSerializer::TBLVarPtrHolder<float>::Load(TXMLNode* element, const std::string& name) {
    *m_pVar = element->GetChildFloat(name, *m_pVar);
}
void BLVarSerializer::TBLVarPtrHolder<std::string>::Save(TXMLNode* element,
                                                         const std::string& name) {
    // The text sits in the child's "str" attribute, and Load must ask for the same name.
    element->AddChildAttribute(name, "str", *m_pVar);
}
void BLVarSerializer::TBLVarPtrHolder<std::string>::Load(TXMLNode* element,
                                                         const std::string& name) {
    *m_pVar = element->GetChildAttribute(name, "str", *m_pVar);
}
void BLVarSerializer::TBLVarPtrHolder<D3DXVECTOR3>::Save(TXMLNode* element,
                                                         const std::string& name) {
    element->AddChildVector3(name, *m_pVar);
}
void BLVarSerializer::TBLVarPtrHolder<D3DXVECTOR3>::Load(TXMLNode* element,
                                                         const std::string& name) {
    *m_pVar = element->GetChildVector3(name, m_pVar->x, m_pVar->y, m_pVar->z);
}

void BLVarSerializer::BLReferenceHolder::Save(TXMLNode* element, const std::string& name) {
    // The child is added before the member check, so a holder without a member still leaves an
    // element, one with no id.
    TXMLNode* child = element->AddChild(name);
    if (!m_pCaster->HasMember())
        return;
    if (BLLoadIdGenerator* object = m_pCaster->ToGenerator())
        object->SaveId(child);
    else
        child->SetAttribute("Id", std::string(NullObjectText));
}

// Load does nothing for references because the target may not have been read yet; the id becomes a
// pointer only here.
void BLVarSerializer::BLReferenceHolder::PostLoad(TXMLNode* element, const std::string& name) {
    TXMLNode* child = element->FindChild(name);
    if (!child || !m_pCaster->HasMember())
        return;
    const std::string text = child->GetAttribute("Id", NullObjectText);
    const std::uint32_t id = ParseId(text);
    // A saved null leaves the member as it stands instead of clearing it, so it should already be
    // null before loading.
    if (text == NullObjectText || id == NoObject)
        return;
    BLLoadIdGenerator* object = Find(id);
    // An id that no object carries is logged and the member keeps its value; loading goes on.
    if (!object) {
        BL_Util::GetMainLog().Message(
            "BLVarSerializer::::TBLVarPtrHolder<BLLoadIdGenerator>::PostLoad Impossible to find "
            "object with id %s",
            text.c_str());
        return;
    }
    // The caster checks the class: an object of another type makes the member null.
    m_pCaster->FromGenerator(object);
}

void BLVarSerializer::Save(TXMLNode* element) {
    if (!element)
        return;
    for (auto& [name, holder] : m_Vars)
        holder->Save(element, name);
    SaveId(element);
}

// References are still unresolved afterwards. Call PostLoad with the same element once all objects
// that may be referenced are loaded, since Find needs their ids.
void BLVarSerializer::Load(TXMLNode* element) {
    if (!element)
        return;
    for (auto& [name, holder] : m_Vars)
        holder->Load(element, name);
    LoadId(element);
}

void BLVarSerializer::PostLoad(TXMLNode* element) {
    if (!element)
        return;
    for (auto& [name, holder] : m_Vars)
        holder->PostLoad(element, name);
}

void BLVarSerializer::RegisterHolder(const std::string& name, std::unique_ptr<IBLVarSaver> holder) {
    // The map owns the holder, and assigning over an existing name destroys the earlier one. The
    // name is also the child element's name, so renaming a member loses its value in existing
    // saves.
    m_Vars[name] = std::move(holder);
}

// The holder keeps only the address, so the variable must stay in place as long as the serializer
// uses it; normally it is a member of the derived object.
void BLVarSerializer::RegisterVar(const std::string& name, int* variable) {
    RegisterHolder(name, std::make_unique<TBLVarPtrHolder<int>>(variable));
}
void BLVarSerializer::RegisterVar(const std::string& name, unsigned* variable) {
    RegisterHolder(name, std::make_unique<TBLVarPtrHolder<unsigned>>(variable));
}
void BLVarSerializer::RegisterVar(const std::string& name, bool* variable) {
    RegisterHolder(name, std::make_unique<TBLVarPtrHolder<bool>>(variable));
}
void BLVarSerializer::RegisterVar(const std::string& name, float* variable) {
    RegisterHolder(name, std::make_unique<TBLVarPtrHolder<float>>(variable));
}
void BLVarSerializer::RegisterVar(const std::string& name, std::string* variable) {
    RegisterHolder(name, std::make_unique<TBLVarPtrHolder<std::string>>(variable));
}
void BLVarSerializer::RegisterVar(const std::string& name, D3DXVECTOR3* variable) {
    RegisterHolder(name, std::make_unique<TBLVarPtrHolder<D3DXVECTOR3>>(variable));
}
