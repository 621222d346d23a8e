// The COM base the DirectX-style interfaces of the platform layer derive from:
// reference counting and interface identifiers. Objects free themselves when
// their count drops to zero; QueryInterface answers only what an object offers.
#pragma once

#include "System/Win32.h"

#ifndef WINAPI
#define WINAPI
#endif
#ifndef CALLBACK
#define CALLBACK
#endif

#ifndef ORVANE_IUNKNOWN_DEFINED
#define ORVANE_IUNKNOWN_DEFINED
using IID = GUID;
using REFIID = const IID&;
using REFGUID = const GUID&;

class IUnknown {
public:
    virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;
#endif
