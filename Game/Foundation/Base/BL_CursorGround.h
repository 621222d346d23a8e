// Where the player's cursor meets the ground, as the input object measured it
// (Presentation/Input/BL_Input.h): the live input object points this at its
// measurement while it lives. The match reads it only as the player's aim:
// an order given "here" and the building he is placing.
#pragma once

#include <cfloat>

#include "D3DX/Math/D3DX9Math.h"

namespace BLCursorGround {

inline const D3DXVECTOR3* s_pMeasured = nullptr;

// FLT_MAX throughout off the terrain or without an input object.
inline D3DXVECTOR3 Point() {
    return s_pMeasured ? *s_pMeasured : D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
}

} // namespace BLCursorGround
