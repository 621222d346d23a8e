// Stand-in: descriptors known by file name.
#include "World/Effects/BL_ParticleSystemManager.h"

#include <algorithm>

#include "App/Support/BL_Util.h"
#include "Core/Engine/ZK_Engine.h"

int BLParticleSystemManager::LoadParticleSystemDescriptor(const std::string& path) {
    if (!Zelkor::ZK.FileSystem.FileExists(path))
        return -1;
    // Descriptors are named by their path below the particle-system folder.
    const std::string folder = "media\\particlesystems\\";
    const std::size_t at = BL_Util::ToLower(path).rfind(folder);
    const std::string name =
        at == std::string::npos ? BL_Util::GetFileNamePart(path) : path.substr(at + folder.size());
    const auto found = std::find(m_Descriptors.begin(), m_Descriptors.end(), name);
    if (found != m_Descriptors.end())
        return static_cast<int>(found - m_Descriptors.begin());
    m_Descriptors.push_back(name);
    return static_cast<int>(m_Descriptors.size()) - 1;
}

std::string BLParticleSystemManager::GetDescriptorName(int index) const {
    return index >= 0 && static_cast<std::size_t>(index) < m_Descriptors.size()
               ? m_Descriptors[index]
               : std::string();
}
