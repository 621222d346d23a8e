// The DirectX error-string function: the name of a Direct3D or other DirectX
// result code, as a constant text.
#pragma once

#include "System/Win32.h"

const char* DXGetErrorString9A(HRESULT result);
