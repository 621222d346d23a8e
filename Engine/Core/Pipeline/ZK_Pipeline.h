// Shared pieces of the software triangle pipeline: the exported conversion
// cells, the limits of the staged path and the allocator the transparent
// store grows with (replaceable, so that tests can refuse the memory).
#pragma once

#include <cstddef>

namespace Zelkor {

// Every float-to-integer conversion of the pipeline passes through these two
// cells: the float in ZK_FCNV, the integer in ZK_ICNV.
extern float ZK_FCNV;
extern long ZK_ICNV;

// Nearest integer (ties to even, as the processor rounds).
long ConvertNearest(float value);
// Truncated toward zero.
long ConvertTruncate(float value);

namespace Pipeline {

// Eight stages in all: stage 0 and at most seven extra texture sets.
constexpr int MaxExtraTexCoordSets = 7;
// Triangles in the pre-transformed vertex table, the most one draw takes.
constexpr int MaxBatchTriangles = 2048;
// The transparent store's growth allocates through this (zero-filled memory,
// null when refused); it defaults to the engine's own allocator.
using Allocator = void* (*)(std::size_t size);
extern Allocator StoreAllocator;

} // namespace Pipeline

} // namespace Zelkor
