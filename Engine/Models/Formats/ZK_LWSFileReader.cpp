// ZKEngine::LoadLWS and ZKLWSFileReader: a pre-pass counts the objects and
// reads the frame range, the main pass fills one segment of the combined
// object per object block and the camera from its block, and the parent links
// are made last. The Direct3D pipeline is off while the objects load, so the
// combined object is converted once at the end.
#include "Models/Formats/ZK_LWSFileReader.h"
#include "Models/Formats/ZK_ImportNames.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "Core/Engine/ZK_Engine.h"
#include "Core/Files/ZK_File.h"
#include "Core/Meshes/ZK_Object.h"
#include "Core/Scene/ZK_Camera.h"

namespace Zelkor {

namespace {

// ReadObjectBlock's 128-byte buffers hold a line of this length with its ending zero.
constexpr std::size_t MaxLine = 127;
constexpr float CameraFieldOfView = 1.0471667f;
constexpr int MaxFrame = 1 << 30;

float Radians(float degrees) {
    return degrees * 3.1415927f / 180.0f;
}

} // namespace

ZKObject* ZKEngine::LoadLWS(const char* name, float scale, int flags) {
    ZKLWSFileReader reader;
    return reader.Load(name, scale, flags);
}

std::string ZKLWSFileReader::CleanupName(const char* name) {
    return ImportNames::Trimmed(name);
}

int ZKLWSFileReader::FindLevel(int level) const {
    for (std::size_t i = 0; i < ParentNumbers.size(); ++i)
        if (ParentNumbers[i] == level)
            return int(i);
    return 0;
}

// The result goes to a separate vector first, so no component of the input is overwritten while
// the transform still reads it.
void ZKLWSFileReader::RotateAxis(D3DXVECTOR3& vector, const D3DXMATRIX& matrix) {
    D3DXVECTOR3 out;
    ZK.Math.Transform(out, vector, matrix);
    vector = out;
}

// Matches from the first column and with exact case. An index past the last line gives false, so
// callers may pass the result of a failed FindLine.
bool ZKLWSFileReader::StartsWith(std::size_t line, const char* keyword) const {
    return line < Lines.size() && Lines[line].compare(0, std::strlen(keyword), keyword) == 0;
}

// The search includes the starting line. A miss returns Lines.size(), which each caller has to
// test before it indexes Lines.
std::size_t ZKLWSFileReader::FindLine(std::size_t line, const char* keyword) const {
    while (line < Lines.size() && !StartsWith(line, keyword))
        ++line;
    return line;
}

// Returns false in every case, so that a failing step can log its reason and leave with one return
// statement.
bool ZKLWSFileReader::Refuse(const std::string& reason) {
    ZK.LogMessage(2, "LWS file %s not loaded: %s", FileName.c_str(), reason.c_str());
    return false;
}

// The combined object is not in Created, so it is deleted on its own. The camera is in Created, so
// its pointer is only cleared after the loop.
void ZKLWSFileReader::Discard() {
    if (Object)
        ZK.DeleteResource(Object);
    Object = nullptr;
    for (ZKEngineResource* resource : Created)
        ZK.DeleteResource(resource);
    Created.clear();
    Camera = nullptr;
}

// Returns the combined object, or null when the file cannot be opened, the object cannot be
// created or a block is refused. After the pipeline has been switched off, each way out has to
// restore the saved setting; the failed open comes before that and returns directly.
ZKObject* ZKLWSFileReader::Load(const char* name, float scale, int flags) {
    Scale = scale;
    Flags = flags;
    FileName = name ? name : "";
    {
        // The text is copied into Lines and the file closed at the end of this scope, before any
        // object file is loaded.
        ZKFile file;
        if (!file.fopen(FileName.c_str()))
            return nullptr;
        std::string line;
        for (int i = 0; i < file.Size; ++i) {
            const char c = char(file.Data[i]);
            // Empty lines are stored too, because the motion blocks are read by counting lines
            // from their keyword.
            if (c == '\n') {
                Lines.push_back(line);
                // Carriage returns are dropped, so both kinds of line ending give the same text.
                // Characters beyond MaxLine are dropped up to the next newline, not carried into a
                // new line.
                line.clear();
            } else if (c != '\r' && line.size() < MaxLine) {
                line.push_back(c);
            }
        }
        // Keeps a last line that has no newline behind it.
        if (!line.empty())
            Lines.push_back(line);
        file.fclose();
    }
    const int pipeline = ZK.Settings.HardwarePipeline;
    ZK.SetD3DPipeline(0);
    PreprocessLWS();
    Object = static_cast<ZKObject*>(ZK.CreateResource(FileName.c_str(), ZK_RESOURCE_OBJECT));
    if (!Object) {
        ZK.FatalError("An error has occurred when allocating the combined object.\n", "ZK_LoadLWS");
        ZK.SetD3DPipeline(pipeline);
        return nullptr;
    }
    // All segments exist before the first block is read, so a block can index its own by number
    // and the parent links can reach any of them.
    for (int i = 0; i < NumObjects; ++i)
        Object->AddSegment("");
    Object->LastKeyframe = LastFrame;
    if (!ProcessLWS()) {
        Discard();
        ZK.SetD3DPipeline(pipeline);
        return nullptr;
    }
    if (pipeline)
        Object->ConvertToTnL();
    ZK.SetD3DPipeline(pipeline);
    // Emptied without deleting: after a successful load the object files' objects and the camera
    // stay with the engine.
    Created.clear();
    return Object;
}

void ZKLWSFileReader::PreprocessLWS() {
    std::size_t line = FindLine(0, "FirstFrame");
    if (line < Lines.size())
        std::sscanf(Lines[line].c_str(), "%*s %i", &FirstFrame);
    // The search goes on from the FirstFrame line, so LastFrame is found only at or after it. A
    // missing line leaves its member unchanged.
    line = FindLine(line, "LastFrame");
    if (line < Lines.size())
        std::sscanf(Lines[line].c_str(), "%*s %i", &LastFrame);
    NumObjects = 0;
    // Uses the same test as ProcessLWS, so the blocks read there cannot outnumber the segments
    // made from this count.
    for (std::size_t i = 0; i < Lines.size(); ++i)
        if (StartsWith(i, "LoadObject") || StartsWith(i, "AddNullObject"))
            ++NumObjects;
}

// Both block readers take the line index by reference and leave it at the first line they did not
// use, so the loop steps on by itself only for lines that start no block.
bool ZKLWSFileReader::ProcessLWS() {
    // -1 marks an object without a parent; other entries are zero-based segment indices.
    ParentNumbers.assign(std::size_t(NumObjects), -1);
    int number = 0;
    std::size_t line = 0;
    while (line < Lines.size()) {
        if (StartsWith(line, "LoadObject") || StartsWith(line, "AddNullObject")) {
            if (number >= NumObjects)
                return Refuse("more object blocks than objects");
            if (!ReadObjectBlock(line, number++))
                return false;
            continue; // the line that ended the block may start the next
        }
        if (StartsWith(line, "ShowCamera")) {
            if (!ReadCamera(line))
                return false;
            continue;
        }
        ++line;
    }
    // Linking waits until all blocks are read, since a block may name a parent that comes later in
    // the file.
    for (int i = 0; i < NumObjects; ++i) {
        const int parent = ParentNumbers[std::size_t(i)];
        if (parent == -1)
            continue;
        ZKSegment* segment = Object->Segments[std::size_t(i)];
        ZKSegment* up = Object->Segments[std::size_t(parent)];
        // The link points at the pointer to be filled, so a first child and a later sibling need
        // no separate cases. Children keep file order: if objects 2 and 3 both name object 1,
        // segment 0 gets segment 1 as Child, and segment 1 gets segment 2 as Sibling.
        ZKSegment** link = &up->Child;
        while (*link)
            link = &(*link)->Sibling;
        *link = segment;
        segment->Flags |= ZK_SEGMENT_CHILD;
        segment->Parent = up;
    }
    // A parent chain that comes back to itself would never end a transform.
    for (ZKSegment* segment : Object->Segments) {
        // Among three objects a chain without a loop has at most two steps up, so a count above
        // NumObjects proves a loop.
        int steps = 0;
        for (ZKSegment* up = segment->Parent; up; up = up->Parent)
            if (++steps > NumObjects)
                return Refuse("parents that form a loop");
    }
    return true;
}

bool ZKLWSFileReader::ReadObjectBlock(std::size_t& line, int number) {
    char keyword[128] = {}, word[128] = {};
    std::sscanf(Lines[line].c_str(), "%127s %127s", keyword, word);
    const std::string name = CleanupName(word);
    if (std::strcmp(keyword, "LoadObject") == 0) {
        ZKObject* loaded = ZK.LoadLWO(name.c_str(), Scale, Flags);
        if (!loaded)
            return Refuse("Cannot find " + name + ".");
        // Recorded at once, so that a refusal further down lets Discard delete it.
        Created.push_back(loaded);
        loaded->InitializeFaceNormals();
        loaded->InitializeVertexNormals();
    } else {
        auto* dummy = static_cast<ZKObject*>(ZK.CreateResource("dummy", ZK_RESOURCE_OBJECT));
        if (!dummy)
            return Refuse("no null object");
        Created.push_back(dummy);
        ZKSegment* s = dummy->AddSegment("dummy");
        s->Vertices = static_cast<ZK_VERTEX*>(ZK.malloc(sizeof(ZK_VERTEX)));
        s->VertexData = static_cast<ZK_VERTEX_DATA*>(ZK.malloc(sizeof(ZK_VERTEX_DATA)));
        if (!s->Vertices || !s->VertexData)
            return Refuse("out of memory");
        s->Vertices[0].Data = s->VertexData;
        s->NumVertices = 1;
        s->Flags = 0;
    }
    ZKSegment* segment = Object->Segments[std::size_t(number)];
    segment->Index = number;
    segment->Name = name;
    segment->Pivot = D3DXVECTOR3(0, 0, 0);
    ++line;

    line = FindLine(line, "ObjectMotion");
    // This also catches a missing keyword. The key count stands two lines below it and each key
    // takes two lines: with ObjectMotion at index 10, the count is at 12, the first key at 13 and
    // 14, the second at 15 and 16.
    if (line + 2 >= Lines.size())
        return Refuse("an object without its motion");
    int keys = 0;
    std::sscanf(Lines[line + 2].c_str(), "%i", &keys);
    line += 3;
    // Keeps both lines of each key inside Lines. With 20 lines and the first key at 13, seven
    // lines remain, so at most three keys pass. The sign is tested first because the cast would
    // turn a negative count into a huge one.
    if (keys < 0 || std::size_t(keys) > (Lines.size() - line) / 2)
        return Refuse("more keys than lines");
    ZKKeyframeSet& set = *segment->Keyframes;
    // Orientation and previous angles carry over from key to key, so the keys must be handled in
    // file order.
    D3DXQUATERNION orientation(0, 0, 0, 1);
    D3DXVECTOR3 previous(0, 0, 0);
    D3DXVECTOR3 first(0, 0, 0);
    for (int k = 0; k < keys; ++k, line += 2) {
        // Values missing from a short line keep these defaults: no movement, no turn and a scale
        // of 1.
        float v[9] = {0, 0, 0, 0, 0, 0, 1, 1, 1};
        std::sscanf(Lines[line].c_str(), "%f %f %f %f %f %f %f %f %f", &v[0], &v[1], &v[2], &v[3],
                    &v[4], &v[5], &v[6], &v[7], &v[8]);
        int frame = 0, linear = 0;
        float tension = 0, continuity = 0, bias = 0;
        std::sscanf(Lines[line + 1].c_str(), "%i %i %f %f %f", &frame, &linear, &tension,
                    &continuity, &bias);
        if (frame < -MaxFrame || frame > MaxFrame) // interpolation subtracts frames as int
            return Refuse("a key frame beyond any animation");
        ZKRotationKeyframe* rotation = set.RotationKeys->AddKey();
        ZKPositionKeyframe* position = set.PositionKeys->AddKey();
        ZKScaleKeyframe* scale = set.ScaleKeys->AddKey();
        position->Position = D3DXVECTOR3(v[0], v[1], v[2]) * Scale;
        scale->Scale = D3DXVECTOR3(v[6], v[7], v[8]);
        if (k == 0)
            first = position->Position;
        // Each angle's change since the last key turns about the local axis
        // that the earlier keys have turned: heading y, pitch x, bank z.
        const D3DXVECTOR3 angles(Radians(-v[3]), Radians(-v[4]), Radians(-v[5]));
        // The first key is measured from zero and turns by its full angles. Headings of 30 and
        // then 50 degrees give angles of -30 and -50, so the changes are -30 and then -20.
        const D3DXVECTOR3 change = angles - previous;
        previous = angles;
        D3DXMATRIX turned;
        // All three axes are taken from the orientation the previous key left, so this key's
        // heading does not move the axis its pitch turns about.
        D3DXMatrixRotationQuaternion(&turned, &orientation);
        D3DXVECTOR3 axisX(1, 0, 0), axisY(0, 1, 0), axisZ(0, 0, 1);
        RotateAxis(axisX, turned);
        RotateAxis(axisY, turned);
        RotateAxis(axisZ, turned);
        D3DXQUATERNION h, p, b;
        D3DXQuaternionRotationAxis(&h, &axisY, change.x);
        D3DXQuaternionRotationAxis(&p, &axisX, change.y);
        D3DXQuaternionRotationAxis(&b, &axisZ, change.z);
        // A D3DX quaternion product applies the left rotation first, so each change is added after
        // the turns so far. That is why its axis had to be rotated by them beforehand.
        orientation *= h;
        orientation *= p;
        orientation *= b;
        // D3DX stores w last, while this constructor is given it first. The key holds the whole
        // orientation reached so far, not the change.
        const ZKQuaternion q(orientation.w, orientation.x, orientation.y, orientation.z);
        rotation->Rotation = q;
        rotation->Rotation2 = q;
        // The three tracks get the same frame and curve values, so position, rotation and scale
        // stay in step.
        for (ZKKeyframe* key :
             {static_cast<ZKKeyframe*>(rotation), static_cast<ZKKeyframe*>(position),
              static_cast<ZKKeyframe*>(scale)}) {
            key->Frame = frame;
            key->Tension = tension;
            key->Continuity = continuity;
            key->Bias = bias;
            key->Flags = linear ? ZK_KEY_LINEAR : 0;
        }
    }
    // The segment's matrix starts at the first key's position, or at the origin when there are no
    // keys.
    D3DXMatrixTranslation(&segment->Matrix, first.x, first.y, first.z);

    // A ShadowOptions line ends the block and is consumed. The start of another object also ends
    // it but is left in place, so that ProcessLWS finds it.
    for (; line < Lines.size(); ++line) {
        if (StartsWith(line, "ShadowOptions")) {
            ++line;
            break;
        }
        if (StartsWith(line, "LoadObject") || StartsWith(line, "AddNullObject"))
            break;
        if (StartsWith(line, "PivotPoint")) {
            D3DXVECTOR3 pivot(0, 0, 0);
            std::sscanf(Lines[line].c_str(), "%*s %f %f %f", &pivot.x, &pivot.y, &pivot.z);
            segment->Pivot = pivot * Scale;
            // Both values are already scaled. With a Scale of 2, a first key at x = 10 and a pivot
            // at x = 3 become 20 and 6, which puts the matrix at 14.
            const D3DXVECTOR3 at = first - segment->Pivot;
            D3DXMatrixTranslation(&segment->Matrix, at.x, at.y, at.z);
        } else if (StartsWith(line, "ParentObject")) {
            int parent = 0;
            std::sscanf(Lines[line].c_str(), "%*s %i", &parent);
            // File numbers count from 1, so 3 is stored as 2. A line without a readable number
            // leaves 0 and is refused, as is an object naming itself.
            if (parent < 1 || parent > NumObjects || parent - 1 == number)
                return Refuse("a parent number outside the objects");
            ParentNumbers[std::size_t(number)] = parent - 1;
        } else if (StartsWith(line, "EndBehavior")) {
            int behaviour = 0;
            std::sscanf(Lines[line].c_str(), "%*s %i", &behaviour);
            if (behaviour == 2)
                segment->Flags |= ZK_SEGMENT_LOOP;
        }
    }
    return true;
}

// Follows the same line layout as an object's motion, but takes only the position from a key's
// first line. Every key aims at the origin with the same field of view and no roll.
bool ZKLWSFileReader::ReadCamera(std::size_t& line) {
    Camera = static_cast<ZKCamera*>(ZK.CreateResource("camera", ZK_RESOURCE_CAMERA));
    if (!Camera)
        return Refuse("no camera");
    Created.push_back(Camera);
    Camera->SetMode(1);
    line = FindLine(line, "CameraMotion");
    if (line + 2 >= Lines.size())
        return Refuse("a camera without its motion");
    int keys = 0;
    std::sscanf(Lines[line + 2].c_str(), "%i", &keys);
    line += 3;
    if (keys < 0 || std::size_t(keys) > (Lines.size() - line) / 2)
        return Refuse("more camera keys than lines");
    for (int k = 0; k < keys; ++k, line += 2) {
        D3DXVECTOR3 p(0, 0, 0);
        std::sscanf(Lines[line].c_str(), "%f %f %f", &p.x, &p.y, &p.z);
        int frame = 0, linear = 0;
        float tension = 0, continuity = 0, bias = 0;
        std::sscanf(Lines[line + 1].c_str(), "%i %i %f %f %f", &frame, &linear, &tension,
                    &continuity, &bias);
        if (frame < -MaxFrame || frame > MaxFrame)
            return Refuse("a key frame beyond any animation");
        ZKCameraKeyframe* key = Camera->Keyframes.AddKey();
        key->Position = p * Scale;
        key->Target = D3DXVECTOR3(0, 0, 0);
        key->FieldOfView = CameraFieldOfView;
        key->Roll = 0;
        key->Frame = frame;
        key->Flags = linear ? ZK_KEY_LINEAR : 0;
        key->Tension = tension;
        key->Continuity = continuity;
        key->Bias = bias;
    }
    // Without a TargetObject line this scan runs to the end of the file, so object blocks must
    // come before the camera's to be read.
    for (; line < Lines.size(); ++line) {
        if (StartsWith(line, "EndBehavior")) {
            int behaviour = 0;
            std::sscanf(Lines[line].c_str(), "%*s %i", &behaviour);
            if (behaviour == 2)
                Camera->Loop |= 1;
        } else if (StartsWith(line, "TargetObject")) {
            int target = 0;
            std::sscanf(Lines[line].c_str(), "%*s %i", &target);
            if (target < 1 || target > NumObjects)
                return Refuse("a target number outside the objects");
            Camera->Loop |= 1;
            ++line;
            break;
        }
    }
    return true;
}

} // namespace Zelkor
