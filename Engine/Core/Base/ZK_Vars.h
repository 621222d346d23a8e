// Engine variables: names bound to storage the owner keeps, read and written by
// the console and by the settings file ("name = value" per line).
#pragma once

#include <string>
#include <vector>

namespace Zelkor {

enum ZKVariableType : int {
    ZK_VAR_INTEGER = 0,
    ZK_VAR_FLOAT = 1,
    ZK_VAR_STRING = 2, // a 256-character buffer owned by the caller
};

class ZKEngineVariable {
public:
    static constexpr int StringSize = 256;

    ZKVariableType GetType() const { return Type; }
    int GetInteger() const { return *static_cast<int*>(Storage); }
    void SetInteger(int value) { *static_cast<int*>(Storage) = value; }
    float GetFloat() const { return *static_cast<float*>(Storage); }
    void SetFloat(float value) { *static_cast<float*>(Storage) = value; }
    std::string GetString() const { return std::string(static_cast<const char*>(Storage)); }
    void SetString(const char* text);
    int AddRef() { return ++RefCount; }
    int DecRef() { return --RefCount; }

    std::string Name;
    ZKVariableType Type = ZK_VAR_INTEGER;
    void* Storage = nullptr;
    std::string Description;
    int RefCount = 0;
};

class ZKVars {
public:
    ZKVars() = default;
    ~ZKVars();
    ZKVars(const ZKVars&) = delete;
    ZKVars& operator=(const ZKVars&) = delete;

    void Register(const char* name, int type, void* storage, const char* description);
    void UnRegister(const char* name);
    ZKEngineVariable* Find(const char* name) const;
    void Set(const char* name, const char* text);
    int GetNumVars() const { return static_cast<int>(Variables.size()); }
    void Load(const char* fileName);
    void Save(const char* fileName);
    int AddRef() { return ++RefCount; }
    int DecRef() { return --RefCount; }

    int Loaded = 0;
    std::vector<ZKEngineVariable*> Variables;
    int RefCount = 0;
};

} // namespace Zelkor
