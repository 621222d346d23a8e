// Where devices find their back end: one factory per kind. The recording back end
// is always there and the OpenGL one registers itself at library load when it is
// built in. A test or tool that brings a back end of its own (one that counts what
// it is handed, one that fails on demand) injects it under BackendKind::Injected
// instead of taking a built-in kind's place.
#pragma once

#include "Direct3D/D3D9Backend.h"
#include "Direct3D/D3D9Control.h"

#include <memory>

namespace Platform::D3D9 {

// For the built-in kinds (Recording, OpenGL); a null factory withdraws the kind.
// Injected is refused here: it belongs to InjectBackend.
void RegisterBackend(BackendKind kind, BackendFactory factory);
// Null for a kind that has no factory.
std::unique_ptr<Backend> CreateBackend(BackendKind kind);

// Devices created afterwards use `factory` (the chosen kind becomes Injected).
// A null factory withdraws it and returns the choice to the recording back end;
// ResetConfiguration withdraws it too.
void InjectBackend(BackendFactory factory);

} // namespace Platform::D3D9
