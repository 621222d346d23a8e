// Translations kept between runs in the user's cache folder: glslang and
// SPIRV-Cross take most of a start-up, and the effects seldom change. An entry is
// keyed by this library's build id and the translation's inputs, so a rebuilt
// translator never reads an entry an older one wrote.
#pragma once

#include "Direct3D/Shaders/ShaderTranslator.h"

#include <string>
#include <vector>

namespace Platform::Shaders {

// "$XDG_CACHE_HOME/orvane/shaders/<build id>" (else below "$HOME/.cache"); empty when
// neither is set or the library carries no build id (nothing is kept then).
std::string ShaderCacheFolder();

// The translation stored under `key`; false when there is none or the entry does
// not read back whole (a damaged entry is a miss, never an error).
bool LoadCachedTranslation(const std::string& key, Translation* out);

// Keeps a successful translation under `key` (written to a temporary file and
// renamed, so a reader never meets half an entry). Failures are ignored.
void StoreCachedTranslation(const std::string& key, const Translation& translation);

// The key under which the preprocessed `text` is kept: every input the output
// depends on. Empty (nothing kept) when the text may include other files, whose
// contents only the preprocessor itself would find.
std::string PreprocessCacheKey(const std::string& text, const std::string& fileName,
                               const std::vector<Define>& defines);

// Text kept under `key` (a preprocessed source), the same way as translations.
bool LoadCachedText(const std::string& key, std::string* out);
void StoreCachedText(const std::string& key, const std::string& text);

} // namespace Platform::Shaders
