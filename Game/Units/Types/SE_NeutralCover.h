// The neutral cover (type 53): a piece of landscape (a wall, a ruin) that
// infantry occupies like a neutral bunker. Its places, rally point and
// blocked cells come from its model's "dummy_place_NN" frames and bounds, so
// they follow the model whenever it is moved, turned, scaled or replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Units/Types/BL_NeutralBunker.h"

class SENeutralCover : public BLNeutralBunker {
public:
    static constexpr int MessageCoverObject = 196;
    // Longest model name taken from a units file or a peer.
    static constexpr std::size_t MaxCoverNameLength = 255;
    // The model's place frames are looked for up to this number.
    static constexpr int MaxPlaceDummies = 19;

    explicit SENeutralCover(const std::string& name);
    ~SENeutralCover() override = default;

    // ---- The cover model ----
    // Replaces the model by "Media/ZKO/<name>"; an unsafe name or a model
    // that does not load keeps the current one. Sends 196 with the flag.
    void LoadCoverObject(const std::string& name, bool send);
    // Places, rally point and blocked cells from the current model.
    void UpdatePlaces();
    // A name is a relative path below "Media/ZKO" of at most 255 bytes.
    static bool IsCoverNameSafe(const std::string& name);
    // Message 196 from the peer: the body after the network id. False (and
    // logged) when it is malformed or names an unsafe model.
    bool ReceiveCoverObject(const std::uint8_t* body, std::size_t size);

    // ---- Unit operations ----
    TXMLNode* Save(TXMLNode* parent) override;
    void Load(TXMLNode* node) override;
    void FillAnimationTable() override;
    bool Update(float ticks) override;
    bool SetupVisuals() override;
    void Render(int pass, float ticks) override;
    void TakeDamage(BLUnit* attacker, float amount, int flags) override;
    void SetRotation(const D3DXVECTOR3& angles) override;
    void Rotate(const D3DXVECTOR3& delta) override;
    void SetScale(const D3DXVECTOR3& scale) override;
    void Move(const D3DXVECTOR3& offset) override;
    void SetPosition(const D3DXVECTOR3& position) override;

    // ---- The cover's own state ----
    bool m_bPlacesDirty = true;
    std::vector<D3DXMATRIX*> m_PlaceDummies; // the model entity's, in place order
    int m_FootprintRect[4] = {0, 0, 0, 0};   // first column, first row, last column, last row
    std::string m_sCoverObject; // the model's name below "Media/ZKO"; empty: template's

private:
    void RebuildPlaceDummies();
};
