// Stand-in: the particle-system manager; knows descriptors by the files that
// exist, makes no emitters yet.
#pragma once

#include <string>
#include <vector>

#include "App/Base/BL_Singleton.h"

class BLParticleSystemManager : public BLSingleton {
public:
    BLParticleSystemManager() { Attach(s_pInstance, this); }
    ~BLParticleSystemManager() override { Detach(s_pInstance, this); }
    void Update(float) {}
    // The descriptor's index (its file name), or -1 when the file is missing.
    int LoadParticleSystemDescriptor(const std::string& path);
    // The descriptor's file name, or empty.
    std::string GetDescriptorName(int index) const;

    std::vector<std::string> m_Descriptors;

    static inline BLParticleSystemManager* s_pInstance = nullptr;
};

inline BLParticleSystemManager*& g_pBLParticleSystemManager = BLParticleSystemManager::s_pInstance;
