// The frame's passes over the unit list ask the memory for what they will read
// of the units ahead: with a few thousand units their data no longer stays in
// the processor's caches, and each unit's fields, model, animation and state
// machine hang off one another, so a pass would otherwise wait on every link.
#include "Models/Formats/ZK_EntityX.h"
#include "Units/Model/BL_Unit.h"
#include "World/Objects/BL_ChrEntity.h"

namespace {

constexpr std::size_t Line = 64;

void Ask(const void* object, std::size_t bytes) {
    if (!object)
        return;
    const char* at = static_cast<const char*>(object);
    for (std::size_t offset = 0; offset < bytes; offset += Line)
        __builtin_prefetch(at + offset);
}

// The frame rewrites these: asked for to be written.
void AskToWrite(const void* object, std::size_t bytes) {
    const char* at = static_cast<const char*>(object);
    for (std::size_t offset = 0; offset < bytes; offset += Line)
        __builtin_prefetch(at + offset, 1);
}

} // namespace

void BLUnit::Prefetch(int stage) const {
    // Each stage reads only pointers from objects an earlier stage asked for.
    switch (stage) {
    case 0:
        Ask(this, sizeof(BLUnit));
        break;
    case 1:
        Ask(m_pModel, sizeof(BLChrEntity));
        Ask(m_pStateMachine, sizeof(BLStateMachine));
        break;
    case 2:
        if (m_pModel)
            Ask(m_pModel->m_pEntity, sizeof(Zelkor::ZKEntityX));
        if (m_pStateMachine) {
            Ask(m_pStateMachine->m_pCurrent, sizeof(IEStateNode));
            Ask(m_pStateMachine->m_Active.data(),
                m_pStateMachine->m_Active.size() * sizeof(IEStateNode*));
        }
        break;
    case 3:
        if (m_pModel && m_pModel->m_pEntity) {
            const Zelkor::ZKEntityX* entity = m_pModel->m_pEntity;
            Ask(entity->AnimController, 2 * Line);
            AskToWrite(entity->FrameMatrices.data(),
                       entity->FrameMatrices.size() * sizeof(D3DXMATRIX));
        }
        if (m_pStateMachine && m_pStateMachine->m_pCurrent) {
            const IEStateNode* node = m_pStateMachine->m_pCurrent;
            Ask(node->State, Line);
            Ask(node->Edges.data(), node->Edges.size() * sizeof(IEEdge));
        }
        break;
    case 4:
        if (m_pStateMachine && m_pStateMachine->m_pCurrent)
            for (const IEEdge& edge : m_pStateMachine->m_pCurrent->Edges)
                Ask(edge.Condition, Line);
        break;
    default:
        break;
    }
}
