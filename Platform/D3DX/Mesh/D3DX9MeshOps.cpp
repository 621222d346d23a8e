// Geometry operations on meshes: adjacency from point representatives, in-place
// optimisation (attribute sort, triangle walk along shared edges, vertices in
// order of first use), vertex normals, tangent frames and ray intersection.
// Each works on a whole copy of the mesh and writes it back in one piece.
#include "D3DX/Mesh/D3DX9MeshInternal.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <numeric>

namespace D3DXMesh {

// Maps each vertex to the lowest-numbered vertex found at its place, or to itself when it stands
// alone, so an entry never exceeds its own index. An epsilon of exactly zero takes the sorting
// path; any other value takes the sweep along x below.
std::vector<DWORD> PointRepsByPosition(const MeshCopy& copy, float epsilon) {
    const DWORD n = copy.numVertices;
    std::vector<DWORD> reps(n);
    std::vector<D3DXVECTOR3> p(n);
    for (DWORD v = 0; v < n; ++v) {
        reps[v] = v;
        p[v] = copy.Position(v);
    }
    if (epsilon == 0.0f) {
        // Exact matches: vertices ordered by their coordinates' bits (then
        // number) put equal positions side by side, the lowest number first;
        // no allocation per position, and no quadratic sweep when many
        // vertices share one x.
        auto bits = [](float f) {
            uint32_t b;
            f = f == 0.0f ? 0.0f : f; // -0 equals 0
            // Copying the bytes gives each float an integer key with a total order, so NaN cannot
            // upset the sort. The order is not numeric, but only the grouping of equal positions
            // matters.
            std::memcpy(&b, &f, 4);
            return b;
        };
        std::vector<std::array<uint32_t, 4>> keys(n);
        for (DWORD v = 0; v < n; ++v)
            keys[v] = {bits(p[v].x), bits(p[v].y), bits(p[v].z), v};
        std::sort(keys.begin(), keys.end());
        // Number of the vertex heading the current run of equal positions. With vertices 0 and 2
        // at one point and 1 elsewhere, 2 sorts right after 0 and the result is 0, 1, 0.
        DWORD first = 0;
        for (DWORD i = 0; i < n; ++i) {
            const DWORD v = keys[i][3];
            // NaN equals nothing, itself included.
            if (i > 0 && p[first].x == p[v].x && p[first].y == p[v].y && p[first].z == p[v].z)
                reps[v] = first;
            else
                first = v;
        }
        return reps;
    }
    std::vector<DWORD> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [&](DWORD a, DWORD b) { return p[a].x < p[b].x || (p[a].x == p[b].x && a < b); });
    // Sweep along x: each vertex joins the lowest-numbered earlier match.
    for (size_t i = 0; i < n; ++i) {
        // Since x ascends along the order, the inner loop can stop at the first gap wider than
        // epsilon. The tolerance applies to each axis separately, so matches lie in a box and not
        // in a sphere.
        const DWORD a = order[i];
        for (size_t j = i + 1; j < n && p[order[j]].x - p[a].x <= epsilon; ++j) {
            const DWORD b = order[j];
            if (std::fabs(p[a].y - p[b].y) <= epsilon && std::fabs(p[a].z - p[b].z) <= epsilon) {
                // Comparing the current representatives lets matches chain. With x at 0, 0.5 and 1
                // and epsilon 0.6, vertex 1 takes 0 and then vertex 2 takes 0 through vertex 1,
                // although 0 and 2 are a full unit apart.
                const DWORD ra = reps[a], rb = reps[b];
                if (ra < rb)
                    reps[b] = ra;
                else if (rb < ra)
                    reps[a] = rb;
            }
        }
    }
    // A vertex may still point at one that was itself redirected later in the sweep. Links lead
    // only to lower numbers, so following them comes to an end.
    for (DWORD v = 0; v < n; ++v) // a representative stands for itself
        while (reps[reps[v]] != reps[v])
            reps[v] = reps[reps[v]];
    return reps;
}

// Returns three entries per face, where entry e is the face across the edge from corner e to the
// next corner, or UNUSED32 for an open edge. Faces (0,1,2) and (2,1,3) share edge 1-2, so entry 1
// becomes 1 and entry 3 becomes 0. With null reps only edges built on the same vertex numbers
// meet.
std::vector<DWORD> AdjacencyFromPointReps(const MeshCopy& copy, const DWORD* reps) {
    const DWORD faces = copy.numFaces;
    std::vector<DWORD> adjacency(size_t(faces) * 3, UNUSED32);
    auto rep = [&](DWORD v) { return reps ? reps[v] : v; };
    // Directed edge (a, b) of a face meets the face holding (b, a): the
    // half-edges still open, by (a, b), in an open-addressed table over one
    // array (a node per edge in a node-based map cost most of a load).
    // Only the first half-edge of a key is kept; a met one is erased.
    struct Slot {
        uint64_t key;
        DWORD corner;  // f * 3 + e
        uint8_t state; // 0 empty, 1 open, 2 erased
    };
    // A power of two lets the mask replace a modulo. At least two slots per half-edge keep some
    // slots empty, and the probe loops need an empty slot to stop: 3 faces ask for 18 slots and
    // get 32.
    size_t size = 16;
    while (size < size_t(faces) * 3 * 2)
        size *= 2;
    std::vector<Slot> open(size, Slot{0, 0, 0});
    const size_t mask = size - 1;
    auto home = [mask](uint64_t key) {
        // The low half of a key is just the second vertex number, so without this mixing all edges
        // ending at one vertex would land on the same slot.
        key ^= key >> 29;
        key *= 0xBF58476D1CE4E5B9ull;
        key ^= key >> 32;
        return size_t(key) & mask;
    };
    for (DWORD f = 0; f < faces; ++f)
        for (DWORD e = 0; e < 3; ++e) {
            const DWORD a = rep(copy.indices[f * 3 + e]),
                        b = rep(copy.indices[f * 3 + (e + 1) % 3]);
            // Both ends fall on one point, so there is no edge to share and the entry stays
            // UNUSED32.
            if (a == b)
                continue;
            const uint64_t back = (uint64_t(b) << 32) | a;
            // Only a never-used slot ends the probe. Erased slots are stepped over, because a key
            // inserted later in the chain may lie behind them.
            for (size_t i = home(back); open[i].state != 0; i = (i + 1) & mask)
                if (open[i].state == 1 && open[i].key == back) {
                    const DWORD g = open[i].corner / 3;
                    // A face such as (0,1,0) holds both directions of an edge itself. It must not
                    // become its own neighbour, so the search ends and the half-edge is treated as
                    // unmatched.
                    if (g != f) {
                        // Both faces are linked at once, which is why the slot stores the corner
                        // and not just the face.
                        adjacency[f * 3 + e] = g;
                        adjacency[open[i].corner] = f;
                        open[i].state = 2;
                        goto met;
                    }
                    break;
                }
            {
                const uint64_t key = (uint64_t(a) << 32) | b;
                size_t i = home(key);
                // The first erased slot is only remembered here. The whole chain has to be
                // searched before it is reused, otherwise the same key could end up in the table
                // twice.
                size_t reuse = SIZE_MAX;
                for (; open[i].state != 0; i = (i + 1) & mask) {
                    if (open[i].state == 1 && open[i].key == key)
                        break;
                    if (open[i].state == 2 && reuse == SIZE_MAX)
                        reuse = i;
                }
                if (open[i].state == 0) // absent: insert, into an erased slot when passed one
                    open[reuse != SIZE_MAX ? reuse : i] = {key, f * 3 + e, 1};
            }
        met:;
        }
    return adjacency;
}

} // namespace D3DXMesh

using namespace D3DXMesh;

// Works out a new face order, then a new vertex order that follows it, and applies both to a
// second copy that Write puts back. In order and oldOfNew the index is the new place and the value
// the old one; newOfOldFace and newOfOld are their inverses.
HRESULT Mesh::OptimizeInplace(DWORD flags, const DWORD* adjacencyIn, DWORD* adjacencyOut,
                              DWORD* faceRemap, ID3DXBuffer** vertexRemap) {
    if (vertexRemap)
        *vertexRemap = nullptr;
    MeshCopy copy;
    if (!Read(copy))
        return D3DERR_INVALIDCALL;
    const DWORD faces = copy.numFaces, verts = copy.numVertices;
    // Without the caller's adjacency, faces count as neighbours only where they use the same
    // vertex numbers; vertices duplicated along a seam separate them.
    std::vector<DWORD> adjacency =
        adjacencyIn ? std::vector<DWORD>(adjacencyIn, adjacencyIn + size_t(faces) * 3)
                    : AdjacencyFromPointReps(copy, nullptr);
    // Any value that is not a face number becomes UNUSED32, so the code below can index by an
    // entry after that single test.
    for (DWORD& a : adjacency)
        if (a >= faces)
            a = UNUSED32;

    std::vector<DWORD> order(faces);
    std::iota(order.begin(), order.end(), 0u);
    // The walk and the attribute table both need each attribute's faces in one run, so the cache
    // and strip flags imply the sort as well.
    const bool sort =
        flags & (D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER);
    // A stable sort keeps faces of one attribute in their former order, which is also the order in
    // which the walk picks its starting faces.
    if (sort)
        std::stable_sort(order.begin(), order.end(),
                         [&](DWORD a, DWORD b) { return copy.attributes[a] < copy.attributes[b]; });
    if (flags & (D3DXMESHOPT_VERTEXCACHE | D3DXMESHOPT_STRIPREORDER)) {
        // Within each subset, walk from face to unvisited neighbour so that
        // consecutive triangles share vertices; jump to the next unvisited face
        // in order when the walk is stuck.
        std::vector<char> done(faces, 0);
        std::vector<DWORD> walked;
        walked.reserve(faces);
        for (size_t start = 0; start < faces;) {
            size_t end = start;
            while (end < faces && copy.attributes[order[end]] == copy.attributes[order[start]])
                ++end;
            const DWORD attribute = copy.attributes[order[start]];
            // Moves only forward, so all jumps within a subset together cost one pass over it.
            size_t next = start;
            // The last eight faces picked, searched newest first. When the newest face has no free
            // neighbour, the walk branches off a slightly older one before it jumps elsewhere.
            std::vector<DWORD> recent;
            while (true) {
                DWORD pick = UNUSED32;
                for (auto it = recent.rbegin(); it != recent.rend() && pick == UNUSED32; ++it)
                    for (DWORD e = 0; e < 3; ++e) {
                        const DWORD g = adjacency[*it * 3 + e];
                        // Neighbours with another attribute are passed over; following them would
                        // break the subset's single run of faces.
                        if (g != UNUSED32 && !done[g] && copy.attributes[g] == attribute) {
                            pick = g;
                            break;
                        }
                    }
                if (pick == UNUSED32) {
                    while (next < end && done[order[next]])
                        ++next;
                    // The subset is finished only here, when no neighbour is left and every face
                    // from start to end has been visited. Each face is therefore picked exactly
                    // once and walked ends up as a permutation.
                    if (next == end)
                        break;
                    pick = order[next];
                }
                done[pick] = 1;
                walked.push_back(pick);
                recent.push_back(pick);
                if (recent.size() > 8)
                    recent.erase(recent.begin());
            }
            start = end;
        }
        order = std::move(walked);
    }

    // Vertices in order of first use (unused ones keep their order at the end).
    std::vector<DWORD> newOfOld(verts, UNUSED32), oldOfNew;
    oldOfNew.reserve(verts);
    const bool moveVertices = sort && !(flags & D3DXMESHOPT_IGNOREVERTS);
    if (moveVertices) {
        // Numbers are handed out as the faces meet the vertices. Faces (5,2,7) and (2,5,1) give 5,
        // 2, 7 and 1 the new numbers 0 to 3, and the faces become (0,1,2) and (1,0,3).
        for (DWORD f : order)
            for (DWORD c = 0; c < 3; ++c) {
                const DWORD v = copy.indices[f * 3 + c];
                if (newOfOld[v] == UNUSED32) {
                    newOfOld[v] = static_cast<DWORD>(oldOfNew.size());
                    oldOfNew.push_back(v);
                }
            }
        // Unused vertices are kept and not dropped, so the vertex count stays the same and the
        // remap covers every vertex.
        for (DWORD v = 0; v < verts; ++v)
            if (newOfOld[v] == UNUSED32) {
                newOfOld[v] = static_cast<DWORD>(oldOfNew.size());
                oldOfNew.push_back(v);
            }
    } else {
        oldOfNew.resize(verts);
        std::iota(oldOfNew.begin(), oldOfNew.end(), 0u);
        newOfOld = oldOfNew;
    }

    // Starting from a copy carries over the declaration, stride and counts; every face and vertex
    // is then overwritten below.
    MeshCopy out = copy;
    std::vector<DWORD> newOfOldFace(faces);
    for (DWORD f = 0; f < faces; ++f) {
        const DWORD old = order[f];
        newOfOldFace[old] = f;
        out.attributes[f] = copy.attributes[old];
        for (DWORD c = 0; c < 3; ++c)
            out.indices[f * 3 + c] = newOfOld[copy.indices[old * 3 + c]];
    }
    // Vertices are read from the untouched copy. Moving them within one buffer would overwrite
    // some before they had been read.
    for (DWORD v = 0; v < verts; ++v)
        std::memcpy(out.Vertex(v), copy.Vertex(oldOfNew[v]), copy.stride);
    if (!Write(out))
        return D3DERR_INVALIDCALL;

    if (sort) {
        attributeTable_.clear();
        for (DWORD f = 0; f < faces;) {
            // The vertex range spans the lowest to the highest index the subset uses: indices
            // between 4 and 9 give start 4 and count 6, even if some in between belong to other
            // subsets.
            DWORD end = f, low = UNUSED32, high = 0;
            while (end < faces && out.attributes[end] == out.attributes[f]) {
                for (DWORD c = 0; c < 3; ++c) {
                    low = std::min(low, out.indices[end * 3 + c]);
                    high = std::max(high, out.indices[end * 3 + c]);
                }
                ++end;
            }
            attributeTable_.push_back({out.attributes[f], f, end - f, low, high - low + 1});
            f = end;
        }
    }
    if (faceRemap)
        std::copy(order.begin(), order.end(), faceRemap);
    if (adjacencyOut)
        for (DWORD f = 0; f < faces; ++f)
            for (DWORD e = 0; e < 3; ++e) {
                // The old face's row moves with it and each neighbour is translated to its new
                // number. Corners keep their order within a face, so edge e is still edge e.
                const DWORD g = adjacency[order[f] * 3 + e];
                adjacencyOut[f * 3 + e] = g == UNUSED32 ? UNUSED32 : newOfOldFace[g];
            }
    // Entry n names the old vertex now at place n, the same direction as faceRemap.
    if (vertexRemap && SUCCEEDED(D3DXCreateBuffer(verts * 4, vertexRemap)))
        std::memcpy((*vertexRemap)->GetBufferPointer(), oldOfNew.data(), size_t(verts) * 4);
    return D3D_OK;
}

namespace {

// Returns a unit normal, so a large face weighs no more than a small one when normals are summed.
// A face without area gives zero, which adds nothing to a sum.
D3DXVECTOR3 FaceNormal(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) {
    D3DXVECTOR3 e1 = b - a, e2 = c - a, n;
    D3DXVec3Cross(&n, &e1, &e2);
    const float length = D3DXVec3Length(&n);
    return length > 0.0f ? n / length : D3DXVECTOR3(0, 0, 0);
}

void Store3(MeshCopy& copy, const D3DVERTEXELEMENT9* e, DWORD v, const D3DXVECTOR3& value) {
    // WriteElement is handed four components, so the last is filled with zero for element types
    // that store one.
    const float f[4] = {value.x, value.y, value.z, 0.0f};
    WriteElement(copy.Vertex(v) + e->Offset, e->Type, f);
}

D3DXVECTOR3 Load3(const MeshCopy& copy, const D3DVERTEXELEMENT9* e, DWORD v) {
    float f[4];
    ReadElement(copy.Vertex(v) + e->Offset, e->Type, f);
    return D3DXVECTOR3(f[0], f[1], f[2]);
}

// Representative of each vertex: by adjacency when given, else itself.
std::vector<DWORD> RepsFor(Mesh* mesh, const MeshCopy& copy, const DWORD* adjacency) {
    std::vector<DWORD> reps(copy.numVertices);
    // When the conversion fails, the identity written below replaces whatever is in the array, and
    // each vertex is then treated on its own.
    if (adjacency && SUCCEEDED(mesh->ConvertAdjacencyToPointReps(adjacency, reps.data())))
        return reps;
    std::iota(reps.begin(), reps.end(), 0u);
    return reps;
}

// Sums unit face normals in the representative's slot and reads them back through it, so vertices
// split at a seam get the same normal. The normal element must come from the copy's own
// declaration, as its offset is applied to the copy's vertices.
void ComputeNormalsInto(MeshCopy& copy, const D3DVERTEXELEMENT9* normal,
                        const std::vector<DWORD>& reps) {
    std::vector<D3DXVECTOR3> sum(copy.numVertices, D3DXVECTOR3(0, 0, 0));
    for (DWORD f = 0; f < copy.numFaces; ++f) {
        const DWORD* i = &copy.indices[f * 3];
        const D3DXVECTOR3 n =
            FaceNormal(copy.Position(i[0]), copy.Position(i[1]), copy.Position(i[2]));
        for (int c = 0; c < 3; ++c)
            sum[reps[i[c]]] += n;
    }
    for (DWORD v = 0; v < copy.numVertices; ++v) {
        D3DXVECTOR3 n = sum[reps[v]];
        const float length = D3DXVec3Length(&n);
        // A vertex that no face uses, or whose face normals cancel out, gets a zero vector and not
        // a division by zero.
        Store3(copy, normal, v, length > 0.0f ? n / length : D3DXVECTOR3(0, 0, 0));
    }
}

D3DXVECTOR3 AnyPerpendicular(const D3DXVECTOR3& n) {
    // The x axis serves unless the unit normal lies close to it, where the cross product would
    // shrink towards zero; then y is used. A normal of (0,0,1) takes x and yields (0,-1,0).
    D3DXVECTOR3 axis = std::fabs(n.x) < 0.9f ? D3DXVECTOR3(1, 0, 0) : D3DXVECTOR3(0, 1, 0), t;
    D3DXVec3Cross(&t, &axis, &n);
    D3DXVec3Normalize(&t, &t);
    return t;
}

// Per-vertex tangent (direction of growing u) and binormal (growing v) from
// the texture-coordinate derivatives of the faces around each vertex, made
// orthonormal to the normal.
bool ComputeTangentsInto(MeshCopy& copy, const D3DVERTEXELEMENT9* tex,
                         const D3DVERTEXELEMENT9* normal, const D3DVERTEXELEMENT9* tangent,
                         const D3DVERTEXELEMENT9* binormal) {
    // A missing texture coordinate is the only reason to fail, and nothing in the copy has changed
    // by then.
    if (!tex)
        return false;
    const DWORD n = copy.numVertices;
    std::vector<D3DXVECTOR3> tSum(n, D3DXVECTOR3(0, 0, 0)), bSum(n, D3DXVECTOR3(0, 0, 0));
    std::vector<D3DXVECTOR3> faceNormalSum(n, D3DXVECTOR3(0, 0, 0));
    for (DWORD f = 0; f < copy.numFaces; ++f) {
        const DWORD* i = &copy.indices[f * 3];
        D3DXVECTOR3 p[3];
        float uv[3][4];
        for (int c = 0; c < 3; ++c) {
            p[c] = copy.Position(i[c]);
            ReadElement(copy.Vertex(i[c]) + tex->Offset, tex->Type, uv[c]);
        }
        const D3DXVECTOR3 e1 = p[1] - p[0], e2 = p[2] - p[0];
        const float du1 = uv[1][0] - uv[0][0], dv1 = uv[1][1] - uv[0][1];
        const float du2 = uv[2][0] - uv[0][0], dv2 = uv[2][1] - uv[0][1];
        // Twice the signed area of the triangle in texture space. It is the determinant of the
        // system e1 = du1*t + dv1*b, e2 = du2*t + dv2*b, which is solved for t and b below.
        const float det = du1 * dv2 - du2 * dv1;
        const D3DXVECTOR3 fn = FaceNormal(p[0], p[1], p[2]);
        // Added before the determinant test, so a face with collapsed texture coordinates still
        // counts towards the substitute normal.
        for (int c = 0; c < 3; ++c)
            faceNormalSum[i[c]] += fn;
        if (std::fabs(det) < 1e-12f)
            continue;
        const float r = 1.0f / det;
        // For corners (0,0,0), (2,0,0), (0,2,0) with uv (0,0), (1,0), (0,1) the determinant is 1,
        // t is (2,0,0) and b is (0,2,0). Lengths are kept, so faces with stretched texture weigh
        // more in the sums.
        const D3DXVECTOR3 t = (e1 * dv2 - e2 * dv1) * r;
        const D3DXVECTOR3 b = (e2 * du1 - e1 * du2) * r;
        for (int c = 0; c < 3; ++c) {
            tSum[i[c]] += t;
            bSum[i[c]] += b;
        }
    }
    for (DWORD v = 0; v < n; ++v) {
        D3DXVECTOR3 nv = normal ? Load3(copy, normal, v) : faceNormalSum[v];
        // A zero normal cannot be normalised, so +z stands in and the vertex still gets a complete
        // frame.
        if (D3DXVec3Length(&nv) == 0.0f)
            nv = D3DXVECTOR3(0, 0, 1);
        D3DXVec3Normalize(&nv, &nv);
        // Taking away the part along the normal leaves the tangent in the surface plane. The
        // normal must have unit length by now for this to hold.
        D3DXVECTOR3 t = tSum[v] - nv * D3DXVec3Dot(&nv, &tSum[v]);
        // Reached when no face around the vertex had usable texture coordinates, or when their
        // tangents cancel out.
        if (D3DXVec3Length(&t) < 1e-6f)
            t = AnyPerpendicular(nv);
        D3DXVec3Normalize(&t, &t);
        // The binormal keeps the side its own sum points to, so mirrored texture coordinates give
        // a mirrored frame. A plain cross product would lose that, and is used only when nothing
        // remains of the sum.
        D3DXVECTOR3 b = bSum[v] - nv * D3DXVec3Dot(&nv, &bSum[v]) - t * D3DXVec3Dot(&t, &bSum[v]);
        if (D3DXVec3Length(&b) < 1e-6f)
            D3DXVec3Cross(&b, &nv, &t);
        D3DXVec3Normalize(&b, &b);
        if (tangent)
            Store3(copy, tangent, v, t);
        if (binormal)
            Store3(copy, binormal, v, b);
    }
    return true;
}

} // namespace

HRESULT D3DXComputeNormals(ID3DXBaseMesh* baseMesh, const DWORD* adjacency) {
    Mesh* mesh = AsMesh(baseMesh);
    if (!mesh)
        return D3DERR_INVALIDCALL;
    MeshCopy copy;
    if (!mesh->Read(copy))
        return D3DERR_INVALIDCALL;
    // The element pointer refers to the declaration inside copy, so copy has to outlive its use.
    const D3DVERTEXELEMENT9* normal = FindElement(copy.decl.data(), D3DDECLUSAGE_NORMAL, 0);
    if (!normal || !FindElement(copy.decl.data(), D3DDECLUSAGE_POSITION, 0))
        return D3DERR_INVALIDCALL;
    ComputeNormalsInto(copy, normal, RepsFor(mesh, copy, adjacency));
    return mesh->Write(copy) ? D3D_OK : D3DERR_INVALIDCALL;
}

// Fills tangents and binormals into elements the mesh already has. Adjacency is ignored, so
// vertices split at a seam each get a frame from their own faces only.
HRESULT D3DXComputeTangent(ID3DXMesh* baseMesh, DWORD texStage, DWORD tangentIndex,
                           DWORD binormIndex, DWORD /*wrap*/, const DWORD* /*adjacency*/) {
    Mesh* mesh = AsMesh(baseMesh);
    if (!mesh || texStage > 7)
        return D3DERR_INVALIDCALL;
    MeshCopy copy;
    if (!mesh->Read(copy))
        return D3DERR_INVALIDCALL;
    const D3DVERTEXELEMENT9* decl = copy.decl.data();
    const D3DVERTEXELEMENT9* tangent =
        tangentIndex == UNUSED32 ? nullptr
                                 : FindElement(decl, D3DDECLUSAGE_TANGENT, BYTE(tangentIndex));
    const D3DVERTEXELEMENT9* binormal =
        binormIndex == UNUSED32 ? nullptr
                                : FindElement(decl, D3DDECLUSAGE_BINORMAL, BYTE(binormIndex));
    // Either output may be left out, through UNUSED32 or because the declaration lacks it, but not
    // both.
    if (!tangent && !binormal)
        return D3DERR_INVALIDCALL;
    // The normal may be null here; summed face normals then take its place.
    if (!ComputeTangentsInto(copy, FindElement(decl, D3DDECLUSAGE_TEXCOORD, BYTE(texStage)),
                             FindElement(decl, D3DDECLUSAGE_NORMAL, 0), tangent, binormal))
        return D3DERR_INVALIDCALL;
    return mesh->Write(copy) ? D3D_OK : D3DERR_INVALIDCALL;
}

// Works on a clone with the same declaration and leaves the source mesh as it was. The elements to
// be filled must therefore already exist in the source.
HRESULT D3DXComputeTangentFrameEx(ID3DXMesh* baseMesh, DWORD texSemantic, DWORD texIndex,
                                  DWORD uSemantic, DWORD uIndex, DWORD vSemantic, DWORD vIndex,
                                  DWORD normalSemantic, DWORD normalIndex, DWORD options,
                                  const DWORD* adjacency, FLOAT, FLOAT, FLOAT, ID3DXMesh** meshOut,
                                  ID3DXBuffer** vertexMapping) {
    if (meshOut)
        *meshOut = nullptr;
    if (vertexMapping)
        *vertexMapping = nullptr;
    Mesh* mesh = AsMesh(baseMesh);
    // Indices above 255 are refused because they are narrowed to BYTE below, where 256 would turn
    // into 0 and select another element.
    if (!mesh || !meshOut || texIndex > 255 || uIndex > 255 || vIndex > 255 || normalIndex > 255)
        return D3DERR_INVALIDCALL;
    ID3DXMesh* clone = nullptr;
    HRESULT hr =
        mesh->CloneMesh(mesh->GetOptions(), mesh->Declaration().data(), mesh->Device(), &clone);
    if (FAILED(hr))
        return hr;
    Mesh* target = AsMesh(clone);
    MeshCopy copy;
    // From here on each failure has to release the clone, since meshOut receives it only at the
    // very end.
    if (!target->Read(copy)) {
        clone->Release();
        return D3DERR_INVALIDCALL;
    }
    const D3DVERTEXELEMENT9* decl = copy.decl.data();
    auto element = [&](DWORD semantic, DWORD index) -> const D3DVERTEXELEMENT9* {
        return semantic == UNUSED32 || semantic > D3DDECLUSAGE_SAMPLE
                   ? nullptr
                   : FindElement(decl, BYTE(semantic), BYTE(index));
    };
    const D3DVERTEXELEMENT9* normal = element(normalSemantic, normalIndex);
    // Normals have to be in the copy before the tangents are computed, because ComputeTangentsInto
    // reads them from there.
    if (normal && ((options & D3DXTANGENT_CALCULATE_NORMALS) ||
                   !FindElement(mesh->Declaration().data(), D3DDECLUSAGE_NORMAL, 0)))
        ComputeNormalsInto(copy, normal, RepsFor(target, copy, adjacency));
    if (!ComputeTangentsInto(copy, element(texSemantic, texIndex), normal,
                             element(uSemantic, uIndex), element(vSemantic, vIndex)) ||
        !target->Write(copy)) {
        clone->Release();
        return D3DERR_INVALIDCALL;
    }
    if (vertexMapping) {
        const DWORD n = copy.numVertices;
        if (FAILED(D3DXCreateBuffer(n * 4, vertexMapping))) {
            clone->Release();
            return E_OUTOFMEMORY;
        }
        DWORD* map = static_cast<DWORD*>((*vertexMapping)->GetBufferPointer());
        // No vertex is split or moved, so each one maps to itself.
        std::iota(map, map + n, 0u);
    }
    *meshOut = clone;
    return D3D_OK;
}

// Tests the ray against every face and keeps all hits. Triangles are hit from both sides, since
// only the size of the determinant is checked and not its sign.
HRESULT D3DXIntersect(ID3DXBaseMesh* baseMesh, const D3DXVECTOR3* rayPos, const D3DXVECTOR3* rayDir,
                      BOOL* hit, DWORD* faceIndex, FLOAT* u, FLOAT* v, FLOAT* dist,
                      ID3DXBuffer** allHits, DWORD* countOfHits) {
    if (allHits)
        *allHits = nullptr;
    Mesh* mesh = AsMesh(baseMesh);
    if (!mesh || !rayPos || !rayDir)
        return D3DERR_INVALIDCALL;
    MeshCopy copy;
    if (!mesh->Read(copy))
        return D3DERR_INVALIDCALL;
    std::vector<D3DXINTERSECTINFO> hits;
    const D3DXVECTOR3 o = *rayPos, d = *rayDir;
    for (DWORD f = 0; f < copy.numFaces; ++f) {
        const DWORD* i = &copy.indices[f * 3];
        const D3DXVECTOR3 p0 = copy.Position(i[0]), p1 = copy.Position(i[1]),
                          p2 = copy.Position(i[2]);
        const D3DXVECTOR3 e1 = p1 - p0, e2 = p2 - p0;
        D3DXVECTOR3 pv, qv;
        D3DXVec3Cross(&pv, &d, &e2);
        const float det = D3DXVec3Dot(&e1, &pv);
        // The ray runs parallel to the triangle's plane, or the triangle has no area; dividing by
        // det would be meaningless.
        if (std::fabs(det) < 1e-12f)
            continue;
        const float inv = 1.0f / det;
        const D3DXVECTOR3 tv = o - p0;
        // bu and bv weigh the second and third corner. For (0,0,0), (1,0,0), (0,1,0) and a ray
        // from (0.25,0.25,-1) along (0,0,1), det is -1, both weights are 0.25 and t is 1.
        const float bu = D3DXVec3Dot(&tv, &pv) * inv;
        if (bu < 0.0f || bu > 1.0f)
            continue;
        D3DXVec3Cross(&qv, &tv, &e1);
        const float bv = D3DXVec3Dot(&d, &qv) * inv;
        if (bv < 0.0f || bu + bv > 1.0f)
            continue;
        // Distance is counted in lengths of rayDir, so doubling the direction halves it. Hits
        // behind the origin are dropped, while one exactly at the origin counts.
        const float t = D3DXVec3Dot(&e2, &qv) * inv;
        if (t < 0.0f)
            continue;
        hits.push_back({f, bu, bv, t});
    }
    // Of equally near hits the first is taken, which is the lowest face number. On a miss this is
    // the end iterator and must not be read.
    const auto nearest = std::min_element(
        hits.begin(), hits.end(),
        [](const D3DXINTERSECTINFO& a, const D3DXINTERSECTINFO& b) { return a.Dist < b.Dist; });
    if (hit)
        *hit = !hits.empty();
    // On a miss the face, weights and distance are left untouched, so callers have to look at hit
    // or countOfHits first.
    if (!hits.empty()) {
        if (faceIndex)
            *faceIndex = nearest->FaceIndex;
        if (u)
            *u = nearest->U;
        if (v)
            *v = nearest->V;
        if (dist)
            *dist = nearest->Dist;
    }
    if (countOfHits)
        *countOfHits = static_cast<DWORD>(hits.size());
    // The buffer lists hits by face number and not by distance, and stays null when there are
    // none.
    if (allHits && !hits.empty() &&
        SUCCEEDED(D3DXCreateBuffer(DWORD(hits.size() * sizeof(D3DXINTERSECTINFO)), allHits)))
        std::memcpy((*allHits)->GetBufferPointer(), hits.data(),
                    hits.size() * sizeof(D3DXINTERSECTINFO));
    return D3D_OK;
}
