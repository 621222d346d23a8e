// Stand-in: the path worker's re-entrant lock; there is no worker thread yet.
#pragma once

class BLProcessWorker {
public:
    virtual ~BLProcessWorker() = default;
    virtual bool HasThread() const { return false; }
    virtual void Lock() {}
    virtual void Unlock() {}
};
