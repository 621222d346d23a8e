// The base of the game's one-instance classes. Each derived class keeps its
// instance in a global pointer of its own type: its constructor sets the
// pointer and its destructor clears it again (when it still points at this
// instance), so that "does it exist" checks never meet a deleted object.
#pragma once

class BLSingleton {
public:
    virtual ~BLSingleton() = default;

protected:
    // Helpers for the derived constructor and destructor.
    template <typename T> static void Attach(T*& global, T* instance) { global = instance; }
    template <typename T> static void Detach(T*& global, const T* instance) {
        if (global == instance)
            global = nullptr;
    }
};
