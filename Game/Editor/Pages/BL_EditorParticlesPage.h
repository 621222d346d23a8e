// Helpers of the Particles page and the particle-system descriptor writer
// (BL_EditorParticlesPage.cpp) that other editor code and the tests reach
// without going through the page's controls.
#pragma once

#include <string>

namespace BL_Util {
// The last folder and the file name of a path joined by "/" ("fx/ring.x");
// a path with one separator or none gives what it holds after its start.
std::string GetFolderAndFileName(const std::string& path);
} // namespace BL_Util

// A particle's draw procedure that does nothing: what a template without the
// smooth alpha fade draws with.
void BLEditorNoParticleDrawProc(void* particle);

// Puts the Particles page's controls into its dialog template (124).
void BLEditorRegisterParticlesPageTemplate();
