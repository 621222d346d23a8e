// The editor as the world's selection and particle groups see it: its page,
// its selected particle systems and camera path point, and the writing of a
// particle descriptor. The editor implements it and sets the pointer while it
// lives.
#pragma once

#include <vector>

struct BLCameraPathPoint;
struct BLPlacedParticleSystem;

class BLEditorView {
public:
    virtual int EditorPageShown() const = 0;
    // A camera path point is being previewed: the path's selection stays.
    virtual bool IsPreviewingPathPoint() const = 0;
    virtual void ClearEditorSelection() = 0;
    virtual std::vector<BLPlacedParticleSystem*>& SelectedParticleSystems() = 0;
    virtual void SelectPathPoint(BLCameraPathPoint* point) = 0;
    // Writes the descriptor of a particle template again (its own file).
    virtual void SaveParticleDescriptor(int templateIndex) = 0;

protected:
    BLEditorView() = default;
    ~BLEditorView() = default;
};

// Set while the editor lives.
inline BLEditorView* g_pEditorView = nullptr;
