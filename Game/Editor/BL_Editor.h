// Stand-in: the world editor; opens no window yet.
#pragma once

#include "App/Base/BL_Singleton.h"

class BLEditor : public BLSingleton {
public:
    BLEditor() { Attach(s_pInstance, this); }
    ~BLEditor() override { Detach(s_pInstance, this); }
    virtual void EnterWorldEditMode() {}
    virtual void SetActivePage(int page) { m_iActivePage = page; }
    virtual void SaveParticleSystemXml(int /*descriptor*/) {}
    int GetState() const { return m_iState; }

    int m_iState = 0;
    int m_iActivePage = 0;

    static inline BLEditor* s_pInstance = nullptr;
};

inline BLEditor*& g_pBLEditor = BLEditor::s_pInstance;
