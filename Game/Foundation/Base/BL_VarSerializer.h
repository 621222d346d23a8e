// Named-member serialization: a derived class registers its members by name,
// and the serializer writes, reads and resolves them all in one pass, one
// child element per member in byte-wise name order, then the load id.
// Group references are written as ids and resolved by PostLoad.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>

#include "Foundation/Base/BL_LoadIdGenerator.h"
#include "D3DX/Math/D3DX9Math.h"

class BLGroup;
class TXMLNode;

class BLVarSerializer : public BLLoadIdGenerator {
public:
    class IBLVarSaver {
    public:
        virtual void Save(TXMLNode* element, const std::string& name) = 0;
        virtual void Load(TXMLNode* element, const std::string& name) = 0;
        virtual void PostLoad(TXMLNode* /*element*/, const std::string& /*name*/) {}
        // A reference member that names the object becomes null.
        virtual void Forget(const BLLoadIdGenerator* /*object*/) {}
        virtual ~IBLVarSaver() = default;
    };

    // What a type-info provider and a holder share.
    class BLVarPtrHolder : public virtual IBLVarSaver {
    public:
        virtual void* GetVarPtr() = 0;
        virtual const std::type_info& GetTypeInfo() = 0;
        virtual std::size_t GetSize() = 0;
    };

    template <typename T> class TBLTypeInfoProvider : public BLVarPtrHolder {
    public:
        explicit TBLTypeInfoProvider(T* variable) : m_pVar(variable) {}
        void* GetVarPtr() override { return m_pVar; }
        const std::type_info& GetTypeInfo() override { return typeid(T); }
        std::size_t GetSize() override { return sizeof(T); }

    protected:
        T* m_pVar;
    };

    // Save and Load of the int-sized holders, through GetVarPtr.
    class BLIntSaver : public virtual IBLVarSaver {
    public:
        void Save(TXMLNode* element, const std::string& name) override;
        void Load(TXMLNode* element, const std::string& name) override;

    private:
        int* IntPtr();
    };

    template <typename T> class TBLVarPtrHolder;

    // A reference member of a load-id class, written as the referenced
    // object's id and turned back into a pointer by PostLoad.
    class BLVarCaster {
    public:
        virtual ~BLVarCaster() = default;
        virtual bool HasMember() const = 0;
        virtual bool IsNull() const = 0;
        // The member as a load-id object (null for null).
        virtual BLLoadIdGenerator* ToGenerator() const = 0;
        // Sets the member to the object, or null when it is of another class.
        virtual void FromGenerator(BLLoadIdGenerator* object) = 0;
    };
    template <typename T> class TBLVarCaster : public BLVarCaster {
    public:
        explicit TBLVarCaster(T** member) : m_ppMember(member) {}
        bool HasMember() const override { return m_ppMember != nullptr; }
        bool IsNull() const override { return !m_ppMember || !*m_ppMember; }
        BLLoadIdGenerator* ToGenerator() const override { return IsNull() ? nullptr : *m_ppMember; }
        void FromGenerator(BLLoadIdGenerator* object) override {
            if (m_ppMember)
                *m_ppMember = dynamic_cast<T*>(object);
        }

    private:
        T** m_ppMember;
    };
    class BLReferenceHolder : public IBLVarSaver {
    public:
        explicit BLReferenceHolder(std::unique_ptr<BLVarCaster> caster)
            : m_pCaster(std::move(caster)) {}
        void Save(TXMLNode* element, const std::string& name) override;
        void Load(TXMLNode*, const std::string&) override {}
        void PostLoad(TXMLNode* element, const std::string& name) override;
        void Forget(const BLLoadIdGenerator* object) override {
            if (object && m_pCaster->ToGenerator() == object)
                m_pCaster->FromGenerator(nullptr);
        }

    private:
        std::unique_ptr<BLVarCaster> m_pCaster;
    };

    BLVarSerializer() = default;
    ~BLVarSerializer() override = default;

    virtual void Save(TXMLNode* element);
    virtual void Load(TXMLNode* element);
    virtual void PostLoad(TXMLNode* element);

    void RegisterVar(const std::string& name, int* variable);
    void RegisterVar(const std::string& name, unsigned* variable);
    void RegisterVar(const std::string& name, bool* variable);
    void RegisterVar(const std::string& name, float* variable);
    void RegisterVar(const std::string& name, std::string* variable);
    void RegisterVar(const std::string& name, D3DXVECTOR3* variable);
    // Registering a name again replaces the earlier holder.
    void RegisterHolder(const std::string& name, std::unique_ptr<IBLVarSaver> holder);
    // Every registered reference to the object becomes null (it is about to go).
    void ForgetReference(const BLLoadIdGenerator* object) {
        for (auto& [name, holder] : m_Vars)
            holder->Forget(object);
    }
    // Beside the group class it needs whole (Simulation/Core/BL_GroupPtrHolder.cpp).
    static std::unique_ptr<IBLVarSaver> MakeGroupPtrHolder(BLGroup** member);

protected:
    std::map<std::string, std::unique_ptr<IBLVarSaver>> m_Vars;
};

template <>
class BLVarSerializer::TBLVarPtrHolder<int> : public TBLTypeInfoProvider<int>, public BLIntSaver {
public:
    using TBLTypeInfoProvider<int>::TBLTypeInfoProvider;
    void Save(TXMLNode* element, const std::string& name) override {
        BLIntSaver::Save(element, name);
    }
    void Load(TXMLNode* element, const std::string& name) override {
        BLIntSaver::Load(element, name);
    }
};

template <>
class BLVarSerializer::TBLVarPtrHolder<unsigned> : public TBLTypeInfoProvider<unsigned>,
                                                   public BLIntSaver {
public:
    using TBLTypeInfoProvider<unsigned>::TBLTypeInfoProvider;
    void Save(TXMLNode* element, const std::string& name) override {
        BLIntSaver::Save(element, name);
    }
    void Load(TXMLNode* element, const std::string& name) override {
        BLIntSaver::Load(element, name);
    }
};

template <> class BLVarSerializer::TBLVarPtrHolder<bool> : public TBLTypeInfoProvider<bool> {
public:
    using TBLTypeInfoProvider<bool>::TBLTypeInfoProvider;
    void Save(TXMLNode* element, const std::string& name) override;
    void Load(TXMLNode* element, const std::string& name) override;
};

template <> class BLVarSerializer::TBLVarPtrHolder<float> : public TBLTypeInfoProvider<float> {
public:
    using TBLTypeInfoProvider<float>::TBLTypeInfoProvider;
    void Save(TXMLNode* element, const std::string& name) override;
    void Load(TXMLNode* element, const std::string& name) override;
};

template <>
class BLVarSerializer::TBLVarPtrHolder<std::string> : public TBLTypeInfoProvider<std::string> {
public:
    using TBLTypeInfoProvider<std::string>::TBLTypeInfoProvider;
    void Save(TXMLNode* element, const std::string& name) override;
    void Load(TXMLNode* element, const std::string& name) override;
};

template <>
class BLVarSerializer::TBLVarPtrHolder<D3DXVECTOR3> : public TBLTypeInfoProvider<D3DXVECTOR3> {
public:
    using TBLTypeInfoProvider<D3DXVECTOR3>::TBLTypeInfoProvider;
    void Save(TXMLNode* element, const std::string& name) override;
    void Load(TXMLNode* element, const std::string& name) override;
};

namespace BL_Util {
// The first string of [first, last) equal to text, or last.
template <typename Iterator>
Iterator FindString(Iterator first, Iterator last, const std::string& text) {
    for (; first != last; ++first)
        if (*first == text)
            return first;
    return last;
}
} // namespace BL_Util
