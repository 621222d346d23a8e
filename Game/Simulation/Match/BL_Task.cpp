// A unit's queued order and the reversal of a patrol leg.
#include "Simulation/Match/BL_Task.h"

void BLTask::SetFromOrder(const BLTask& source, BLTask& task) {
    // Copy first: source and task may be one object.
    const D3DXVECTOR3 target = source.m_vTarget;
    const D3DXVECTOR3 back = source.m_vReturn;
    task.m_iKind = source.m_iKind;
    task.m_vTarget = back;
    task.m_vClicked = back;
    task.m_vReturn = target;
}
