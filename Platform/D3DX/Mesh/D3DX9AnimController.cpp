// Keyframed animation sets and the animation controller: tracks play sets at
// their own speed and weight, keyed events change speed, weight, position and
// enabling at given global times (linear or eased transitions), and each
// registered output receives the weighted mix of the enabled tracks' poses.
// Also the frame-tree helpers (find, destroy, count).
#include "D3DX/Mesh/D3DX9Anim.h"
#include "D3DX/Mesh/D3DX9MeshInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

using D3DXMesh::RefCounted;

// The keys of one animation, matched by name to a controller's output. Each list is in ascending
// time, in ticks, because RegisterAnimationSRTKeys checks it before filling them. A list may be
// empty, and Sample then gives a neutral value for that part of the transform.
struct Channel {
    std::string name;
    std::vector<D3DXKEY_VECTOR3> scale;
    std::vector<D3DXKEY_QUATERNION> rotation;
    std::vector<D3DXKEY_VECTOR3> translation;
};

// Key times must be finite and must not go down; equal neighbours are allowed, so times 0, 5, 5, 9
// pass and 0, 5, 4 fail. The binary search in KeyBefore relies on this. With n of 0 the pointer is
// not read, so null is accepted.
template <class Key> bool Ascending(const Key* keys, UINT n) {
    for (UINT i = 0; i < n; ++i)
        if (!std::isfinite(keys[i].Time) || (i && keys[i].Time < keys[i - 1].Time))
            return false;
    return true;
}

// The interval of keys around time t: index of the key at or before t (clamped).
template <class Key> size_t KeyBefore(const std::vector<Key>& keys, float t) {
    // upper_bound finds the first key later than t, and the one before it is the wanted key. With
    // times 0, 10, 20, t = 10 gives index 1 and t = 25 gives index 2, while t = -3 has no key
    // before it and is clamped to 0. Among keys of equal time the last one is chosen. The list
    // must not be empty.
    auto it = std::upper_bound(keys.begin(), keys.end(), t,
                               [](float time, const Key& k) { return time < k.Time; });
    return it == keys.begin() ? 0 : size_t(it - keys.begin()) - 1;
}

// Samples a scale or translation track at t, in ticks. An empty list gives the caller's default,
// which GetSRT sets to 1 for scale and 0 for translation, so a part without keys leaves the
// transform unchanged.
D3DXVECTOR3 Sample(const std::vector<D3DXKEY_VECTOR3>& keys, float t, D3DXVECTOR3 none) {
    if (keys.empty())
        return none;
    const size_t i = KeyBefore(keys, t);
    // The value is held flat outside the keys: past the last key there is no neighbour to blend
    // with, and t at or before the chosen key covers times ahead of the first one as well as exact
    // hits.
    if (i + 1 >= keys.size() || t <= keys[i].Time)
        return keys[i].Value;
    // With keys at 10 and 20 and t = 12.5 the fraction is 2.5 / 10 = 0.25, a quarter of the way to
    // the later key. The test on span keeps a zero interval from dividing.
    const float span = keys[i + 1].Time - keys[i].Time;
    D3DXVECTOR3 out;
    D3DXVec3Lerp(&out, &keys[i].Value, &keys[i + 1].Value,
                 span > 0 ? (t - keys[i].Time) / span : 1.0f);
    return out;
}

// The same search and end clamping as for vectors, but interpolated on the sphere so that the
// result stays a unit rotation. No keys means the identity rotation.
D3DXQUATERNION Sample(const std::vector<D3DXKEY_QUATERNION>& keys, float t) {
    if (keys.empty())
        return D3DXQUATERNION(0, 0, 0, 1);
    const size_t i = KeyBefore(keys, t);
    if (i + 1 >= keys.size() || t <= keys[i].Time)
        return keys[i].Value;
    const float span = keys[i + 1].Time - keys[i].Time;
    D3DXQUATERNION out;
    D3DXQuaternionSlerp(&out, &keys[i].Value, &keys[i + 1].Value,
                        span > 0 ? (t - keys[i].Time) / span : 1.0f);
    return out;
}

// An animation set held as key lists. Key times stay in source ticks, while positions and periods
// passed through the interface are in seconds, so ticks_ converts at that border. Animations can
// be added up to the capacity but not removed or renamed, and controllers depend on this when they
// cache indexes into the set.
class KeyframedSet final : public RefCounted<ID3DXKeyframedAnimationSet> {
public:
    KeyframedSet(const char* name, double ticks, D3DXPLAYBACK_TYPE playback, UINT capacity)
        : name_(name ? name : ""), named_(name != nullptr), ticks_(ticks), playback_(playback),
          capacity_(capacity) {}

    // Filled by D3DXCreateKeyframedAnimationSet after construction, once the times are known to be
    // ascending. GetCallback takes the front one as the earliest, so the order must be kept.
    std::vector<D3DXKEY_CALLBACK> callbacks;

    // A set made without a name reports null rather than an empty string; named_ keeps the two
    // cases apart.
    const char* GetName() override { return named_ ? name_.c_str() : nullptr; }
    // The period is the latest key time of any kind, callbacks included, over the ticks per
    // second: a last key at 9600 with 4800 ticks per second gives 2 seconds. It is worked out on
    // each call, so it grows when a longer animation is registered. A set without keys has period
    // 0.
    DOUBLE GetPeriod() override {
        float last = 0;
        // The key lists are ascending, so the last key of each list is enough; back() needs the
        // empty checks.
        for (const Channel& c : channels_) {
            if (!c.scale.empty())
                last = std::max(last, c.scale.back().Time);
            if (!c.rotation.empty())
                last = std::max(last, c.rotation.back().Time);
            if (!c.translation.empty())
                last = std::max(last, c.translation.back().Time);
        }
        for (const D3DXKEY_CALLBACK& k : callbacks)
            last = std::max(last, k.Time);
        return last / ticks_;
    }
    // Maps a track's running position, which may be negative or many periods long, to a time
    // within the set that GetSRT can sample.
    DOUBLE GetPeriodicPosition(DOUBLE position) override {
        const double period = GetPeriod();
        // Without a positive period fmod would divide by zero, so a set with no length, or a
        // position that is not finite, is sampled at 0.
        if (!(period > 0) || !std::isfinite(position))
            return 0;
        switch (playback_) {
        case D3DXPLAY_ONCE:
            return std::clamp(position, 0.0, period);
        case D3DXPLAY_PINGPONG: {
            // One cycle runs forward and back, so it lasts two periods. With period 2, position 3
            // stays 3 after fmod by 4, lies past the turn and maps to 4 - 3 = 1.
            double m = std::fmod(position, 2 * period);
            if (m < 0)
                m += 2 * period;
            return m > period ? 2 * period - m : m;
        }
        default: {
            // fmod keeps the sign of its first argument, so a negative result is moved up by a
            // period: with period 2, position -0.5 becomes 1.5. A position exactly on the period
            // wraps to 0.
            double m = std::fmod(position, period);
            return m < 0 ? m + period : m;
        }
        }
    }
    UINT GetNumAnimations() override { return UINT(channels_.size()); }
    HRESULT GetAnimationNameByIndex(UINT index, const char** name) override {
        if (index >= channels_.size() || !name)
            return D3DERR_INVALIDCALL;
        *name = channels_[index].name.c_str();
        return D3D_OK;
    }
    HRESULT GetAnimationIndexByName(const char* name, UINT* index) override {
        if (!name || !index)
            return D3DERR_INVALIDCALL;
        // The comparison is exact and case sensitive. Names are unique within a set, so the first
        // match is the one match.
        for (UINT i = 0; i < channels_.size(); ++i)
            if (channels_[i].name == name) {
                *index = i;
                return D3D_OK;
            }
        return D3DERR_NOTFOUND;
    }
    // Takes a position already brought into the period by GetPeriodicPosition; it does not wrap,
    // and beyond the keys the end values hold. All three outputs are required, and parts without
    // keys come back as scale 1, identity rotation and translation 0.
    HRESULT GetSRT(DOUBLE position, UINT animation, D3DXVECTOR3* scale, D3DXQUATERNION* rotation,
                   D3DXVECTOR3* translation) override {
        if (animation >= channels_.size() || !scale || !rotation || !translation)
            return D3DERR_INVALIDCALL;
        const Channel& c = channels_[animation];
        const float t = float(position * ticks_);
        *scale = Sample(c.scale, t, D3DXVECTOR3(1, 1, 1));
        *rotation = Sample(c.rotation, t);
        *translation = Sample(c.translation, t, D3DXVECTOR3(0, 0, 0));
        return D3D_OK;
    }
    HRESULT GetCallback(DOUBLE position, DWORD flags, DOUBLE* callbackPosition,
                        LPVOID* data) override {
        // Searches forward (or backward) from the position within one period.
        const double periodic = GetPeriodicPosition(position);
        const bool behind = flags & D3DXCALLBACK_SEARCH_BEHIND_INITIAL_POSITION;
        const bool exclude = flags & D3DXCALLBACK_SEARCH_EXCLUDING_INITIAL_POSITION;
        const D3DXKEY_CALLBACK* found = nullptr;
        // Looks at each key and keeps the nearest one on the wanted side. The excluding flag makes
        // the comparison strict, which lets a caller step from one callback to the next by passing
        // back the position just returned.
        for (const D3DXKEY_CALLBACK& k : callbacks) {
            const double at = k.Time / ticks_;
            const bool ok = behind ? (exclude ? at < periodic : at <= periodic)
                                   : (exclude ? at > periodic : at >= periodic);
            if (ok && (!found || (behind ? at > found->Time / ticks_ : at < found->Time / ticks_)))
                found = &k;
        }
        double shift = 0;
        // Nothing lies ahead in this period, so a looping set goes on to its earliest key one
        // period later. A backward search does not wrap and answers D3DERR_NOTFOUND.
        if (!found && !behind && playback_ == D3DXPLAY_LOOP && !callbacks.empty()) {
            // Looping forward: the first key of the next period.
            found = &callbacks.front();
            shift = GetPeriod();
        }
        if (!found)
            return D3DERR_NOTFOUND;
        // The answer is on the caller's own unwrapped time line. Looping with period 2, from
        // position 5 (periodic 1) and with a single key at 0.5 seconds, it is 5 + (0.5 + 2 - 1) =
        // 6.5, which wraps to 0.5 again.
        if (callbackPosition)
            *callbackPosition = position + (found->Time / ticks_ + shift - periodic);
        if (data)
            *data = found->pCallbackData;
        return D3D_OK;
    }
    D3DXPLAYBACK_TYPE GetPlaybackType() override { return playback_; }
    DOUBLE GetSourceTicksPerSecond() override { return ticks_; }
    UINT GetNumScaleKeys(UINT a) override {
        return a < channels_.size() ? UINT(channels_[a].scale.size()) : 0;
    }
    // The caller's array must have room for GetNumScaleKeys entries, since no size is passed; the
    // rotation, translation and callback getters work the same way.
    HRESULT GetScaleKeys(UINT a, D3DXKEY_VECTOR3* keys) override {
        return Copy(a, keys, &Channel::scale);
    }
    UINT GetNumRotationKeys(UINT a) override {
        return a < channels_.size() ? UINT(channels_[a].rotation.size()) : 0;
    }
    HRESULT GetRotationKeys(UINT a, D3DXKEY_QUATERNION* keys) override {
        return Copy(a, keys, &Channel::rotation);
    }
    UINT GetNumTranslationKeys(UINT a) override {
        return a < channels_.size() ? UINT(channels_[a].translation.size()) : 0;
    }
    HRESULT GetTranslationKeys(UINT a, D3DXKEY_VECTOR3* keys) override {
        return Copy(a, keys, &Channel::translation);
    }
    UINT GetNumCallbackKeys() override { return UINT(callbacks.size()); }
    HRESULT GetCallbackKeys(D3DXKEY_CALLBACK* keys) override {
        if (!keys)
            return D3DERR_INVALIDCALL;
        std::copy(callbacks.begin(), callbacks.end(), keys);
        return D3D_OK;
    }
    // Checks everything before changing the set, so a refused call leaves it as it was. It fails
    // when the capacity given at creation is used up, when a count is nonzero with a null array,
    // when times descend, or when the name is taken.
    HRESULT RegisterAnimationSRTKeys(const char* name, UINT ns, UINT nr, UINT nt,
                                     const D3DXKEY_VECTOR3* s, const D3DXKEY_QUATERNION* r,
                                     const D3DXKEY_VECTOR3* t, DWORD* index) override {
        if (!name || channels_.size() >= capacity_ || (ns && !s) || (nr && !r) || (nt && !t) ||
            !Ascending(s, ns) || !Ascending(r, nr) || !Ascending(t, nt))
            return D3DERR_INVALIDCALL;
        // Names have to stay unique, because outputs find their animation by name and OutputIndex
        // keeps one result for each.
        for (const Channel& c : channels_)
            if (c.name == name)
                return D3DERR_INVALIDCALL;
        Channel c;
        c.name = name;
        c.scale.assign(s, s + ns);
        c.rotation.assign(r, r + nr);
        c.translation.assign(t, t + nt);
        // The new animation goes at the end, so indexes given out earlier keep their meaning and
        // the larger count tells controllers to build a new index.
        channels_.push_back(std::move(c));
        if (index)
            *index = DWORD(channels_.size() - 1);
        return D3D_OK;
    }

private:
    // One body for the three kinds of key; the member pointer picks which list of the channel to
    // copy.
    template <class Key> HRESULT Copy(UINT a, Key* keys, std::vector<Key> Channel::*member) {
        if (a >= channels_.size() || !keys)
            return D3DERR_INVALIDCALL;
        const std::vector<Key>& list = channels_[a].*member;
        std::copy(list.begin(), list.end(), keys);
        return D3D_OK;
    }

    std::string name_;
    bool named_;
    double ticks_;
    D3DXPLAYBACK_TYPE playback_;
    UINT capacity_;
    std::vector<Channel> channels_;
};

// Where one named transform is written. The pointers belong to the caller and must stay valid
// while any controller sharing the list advances. Each may be null, but RegisterAnimationOutput
// wants at least one.
struct Output {
    std::string name;
    D3DXMATRIX* matrix;
    D3DXVECTOR3* scale;
    D3DXQUATERNION* rotation;
    D3DXVECTOR3* translation;
};

// Per output, a set's animation of that name (-1 none), found once: a set's
// animations are only ever added and names are unique, so its count of
// animations tells when to look again. The index holds the set, so that no
// other set can take its address while the index names it.
struct OutputIndex {
    OutputIndex(ID3DXAnimationSet* indexed, UINT count) : set(indexed), animations(count) {
        set->AddRef();
    }
    ~OutputIndex() { set->Release(); }
    OutputIndex(const OutputIndex&) = delete;
    OutputIndex& operator=(const OutputIndex&) = delete;
    ID3DXAnimationSet* set;
    UINT animations;
    std::vector<int> animationOf;
};

// The outputs a controller writes, with each set's index to them. Every
// entity of a model runs a clone of the model's controller, writing the same
// frames: the clones share one list, so that a frame's advance reads one copy
// of the outputs and their indexes for all of them rather than a copy each.
// A controller that registers an output while its list is shared takes a
// copy of its own first.
struct OutputList {
    std::vector<Output> outputs;
    std::vector<std::unique_ptr<OutputIndex>> indexes;

    // Finds the index for this set at its present number of animations, or builds it with one name
    // lookup per output. The raw pointer returned stays good when the vector grows, since each
    // index is its own allocation; it ends when the indexes are cleared or the list is destroyed.
    const OutputIndex* IndexOf(ID3DXAnimationSet* set) {
        const UINT animations = set->GetNumAnimations();
        for (const auto& index : indexes)
            if (index->set == set && index->animations == animations)
                return index.get();
        // An index for fewer animations stays: another clone's track may name it.
        auto index = std::make_unique<OutputIndex>(set, animations);
        // Start with -1 everywhere, so that an output whose name the set lacks is skipped by
        // WriteOutputs.
        index->animationOf.assign(outputs.size(), -1);
        for (size_t i = 0; i < outputs.size(); ++i) {
            UINT found = 0;
            if (SUCCEEDED(set->GetAnimationIndexByName(outputs[i].name.c_str(), &found)))
                index->animationOf[i] = int(found);
        }
        indexes.push_back(std::move(index));
        return indexes.back().get();
    }
};

// One playing slot of a controller. The set pointer holds a reference, which the controller
// releases when the set is replaced, unregistered or the controller is destroyed. Tracks begin
// disabled, with weight and speed 1.
struct Track {
    ID3DXAnimationSet* set = nullptr;
    D3DXTRACK_DESC desc{D3DXPRIORITY_LOW, 1.0f, 1.0f, 0.0, FALSE};
    // The set's index to the controller's outputs, or null until looked up.
    const OutputIndex* index = nullptr;
};

// A controller's tracks, inside the controller while there are few of them (a
// character cross-fades between two): every model advances each frame, and
// its tracks then come with the controller's own fields instead of from one
// more block of memory per model.
class TrackList {
public:
    // The size is fixed here. Up to two tracks use the inline array and leave the vector empty;
    // more than two all go into the vector, so that data() is one contiguous run either way.
    explicit TrackList(size_t count) : size_(count) {
        if (count > Inline)
            more_.resize(count);
    }
    size_t size() const { return size_; }
    Track& operator[](size_t i) { return data()[i]; }
    const Track& operator[](size_t i) const { return data()[i]; }
    Track* begin() { return data(); }
    Track* end() { return data() + size_; }
    const Track* begin() const { return data(); }
    const Track* end() const { return data() + size_; }

private:
    static constexpr size_t Inline = 2;
    Track* data() { return size_ > Inline ? more_.data() : inline_; }
    const Track* data() const { return size_ > Inline ? more_.data() : inline_; }
    size_t size_;
    Track inline_[Inline];
    std::vector<Track> more_;
};

// A keyed change waiting for its time or under way. The controller copies and sorts these freely,
// so the handle, not the place in the list, identifies one.
struct Event {
    D3DXEVENTHANDLE handle;
    D3DXEVENT_DESC desc;
    bool started = false;
    bool finished = false; // applied whole: dropped at the end of the advance
    float from = 0;        // speed, weight or blend when the transition began
};

// A pose being mixed: weighted sums, the rotation kept in one hemisphere.
struct Mix {
    float weight = 0;
    D3DXVECTOR3 s{0, 0, 0}, t{0, 0, 0};
    D3DXQUATERNION r{0, 0, 0, 0};
    // Adds one track's pose with its weight. The rotations q and -q are the same turn, but summing
    // them would cancel, so one that points away from the sum so far is negated first. The first
    // pose meets a zero sum, has dot 0 and keeps its sign.
    void Add(float w, const D3DXVECTOR3& scale, D3DXQUATERNION rot, const D3DXVECTOR3& move) {
        if (D3DXQuaternionDot(&r, &rot) < 0)
            rot = -rot;
        s += scale * w;
        t += move * w;
        r += rot * w;
        weight += w;
    }
    // Turns the sums into a weighted mean: scales 1 and 2 with weights 1 and 3 give 7 / 4 = 1.75,
    // so weights need not add up to 1. The rotation only needs normalizing, as its length does not
    // matter. The weight must not be zero, which WriteOutputs checks before calling.
    void Finish() {
        s /= weight;
        t /= weight;
        D3DXQuaternionNormalize(&r, &r);
    }
};

// Plays sets on tracks and writes the mix to the registered outputs. A set can be referenced
// separately by the registered list, by each track that plays it and by the shared output indexes,
// and each of these releases its own reference.
class Controller final : public RefCounted<ID3DXAnimationController> {
public:
    Controller(UINT outputs, UINT sets, UINT tracks, UINT events)
        : outputs_(std::make_shared<OutputList>()), tracks_(tracks), maxOutputs_(outputs),
          maxSets_(sets), maxEvents_(events) {}
    ~Controller() override {
        for (Track& t : tracks_)
            if (t.set)
                t.set->Release();
        for (ID3DXAnimationSet* s : sets_)
            s->Release();
    }

    UINT GetMaxNumAnimationOutputs() override { return maxOutputs_; }
    UINT GetMaxNumAnimationSets() override { return maxSets_; }
    UINT GetMaxNumTracks() override { return UINT(tracks_.size()); }
    UINT GetMaxNumEvents() override { return maxEvents_; }

    HRESULT RegisterAnimationOutput(const char* name, D3DXMATRIX* m, D3DXVECTOR3* s,
                                    D3DXQUATERNION* r, D3DXVECTOR3* t) override {
        // Full, unnamed and duplicate registrations are refused, as is an output with nowhere to
        // write.
        if (!name || outputs_->outputs.size() >= maxOutputs_ || (!m && !s && !r && !t))
            return D3DERR_INVALIDCALL;
        for (const Output& o : outputs_->outputs)
            if (o.name == name)
                return D3DERR_INVALIDCALL;
        // Other clones still read this list, so the new output goes into a copy. The indexes are
        // not copied, as they would lack an entry for it.
        if (outputs_.use_count() > 1) {
            auto own = std::make_shared<OutputList>();
            own->outputs = outputs_->outputs;
            outputs_ = std::move(own);
        }
        outputs_->outputs.push_back({name, m, s, r, t});
        // Every index was made for the outputs before.
        outputs_->indexes.clear();
        // The tracks point into the indexes just cleared, or into those of the list this
        // controller has left, so they must be looked up again before use.
        for (Track& track : tracks_)
            track.index = nullptr;
        return D3D_OK;
    }
    HRESULT RegisterAnimationSet(ID3DXAnimationSet* set) override {
        if (!set || sets_.size() >= maxSets_ ||
            std::find(sets_.begin(), sets_.end(), set) != sets_.end())
            return D3DERR_INVALIDCALL;
        set->AddRef();
        sets_.push_back(set);
        return D3D_OK;
    }
    HRESULT UnregisterAnimationSet(ID3DXAnimationSet* set) override {
        auto it = std::find(sets_.begin(), sets_.end(), set);
        if (it == sets_.end())
            return D3DERR_INVALIDCALL;
        // Tracks playing the set are emptied too. Their references go first, while the registered
        // list still holds its own, so the set stays alive until the last Release below.
        for (Track& t : tracks_)
            if (t.set == set) {
                t.set->Release();
                t.set = nullptr;
            }
        sets_.erase(it);
        set->Release();
        return D3D_OK;
    }
    UINT GetNumAnimationSets() override { return UINT(sets_.size()); }
    HRESULT GetAnimationSet(UINT index, ID3DXAnimationSet** set) override {
        if (!set)
            return D3DERR_INVALIDCALL;
        *set = nullptr;
        if (index >= sets_.size())
            return D3DERR_INVALIDCALL;
        *set = sets_[index];
        (*set)->AddRef();
        return D3D_OK;
    }
    HRESULT GetAnimationSetByName(const char* name, ID3DXAnimationSet** set) override {
        if (!name || !set)
            return D3DERR_INVALIDCALL;
        *set = nullptr;
        for (ID3DXAnimationSet* s : sets_)
            if (s->GetName() && std::strcmp(s->GetName(), name) == 0) {
                *set = s;
                s->AddRef();
                return D3D_OK;
            }
        return D3DERR_NOTFOUND;
    }

    // The order matters: tracks move at the speed they had, then events due at the new time change
    // them, then callbacks fire for the stretch covered, and last the outputs are written from the
    // final state. A speed event that becomes due now therefore affects movement from the next
    // advance on.
    HRESULT AdvanceTime(DOUBLE delta, ID3DXAnimationCallbackHandler* handler) override {
        if (!std::isfinite(delta))
            return D3DERR_INVALIDCALL;
        // Only the callbacks need the positions before the advance.
        if (handler) {
            // A member is used so that its storage is kept from one advance to the next.
            before_.resize(tracks_.size());
            for (size_t i = 0; i < tracks_.size(); ++i)
                before_[i] = tracks_[i].desc.Position;
        }
        for (Track& t : tracks_)
            if (t.desc.Enable)
                t.desc.Position += delta * t.desc.Speed;
        time_ += delta;
        // An advance by zero skips the events when nothing has changed since they were last
        // applied, but the outputs are still written, so it can be used to refresh the poses.
        if (delta != 0 || !settled_)
            ApplyEvents();
        // Set before the callbacks run: if a handler changes a track or keys an event, that clears
        // the flag again and the next advance applies the events even with a zero delta.
        settled_ = true;
        if (handler)
            FireCallbacks(handler, before_);
        WriteOutputs();
        return D3D_OK;
    }
    HRESULT ResetTime() override {
        settled_ = false;
        // Events keep their place relative to now.
        for (Event& e : events_)
            e.desc.StartTime -= time_;
        time_ = 0;
        return D3D_OK;
    }
    DOUBLE GetTime() override { return time_; }

    HRESULT SetTrackAnimationSet(UINT track, ID3DXAnimationSet* set) override {
        if (track >= tracks_.size())
            return D3DERR_INVALIDCALL;
        // The new set is referenced before the old one is released, so setting the same set again
        // cannot drop its last reference in between. The track's position, speed and other
        // settings stay; null empties the track.
        if (set)
            set->AddRef();
        if (tracks_[track].set)
            tracks_[track].set->Release();
        tracks_[track].set = set;
        tracks_[track].index = nullptr;
        return D3D_OK;
    }
    // An empty track succeeds with a null set; otherwise the caller receives a reference to
    // release.
    HRESULT GetTrackAnimationSet(UINT track, ID3DXAnimationSet** set) override {
        if (track >= tracks_.size() || !set)
            return D3DERR_INVALIDCALL;
        *set = tracks_[track].set;
        if (*set)
            (*set)->AddRef();
        return D3D_OK;
    }
    HRESULT SetTrackPriority(UINT track, D3DXPRIORITY_TYPE priority) override {
        return Change(track, [&](D3DXTRACK_DESC& d) { d.Priority = priority; });
    }
    HRESULT SetTrackSpeed(UINT track, FLOAT speed) override {
        return Change(track, [&](D3DXTRACK_DESC& d) { d.Speed = speed; });
    }
    HRESULT SetTrackWeight(UINT track, FLOAT weight) override {
        return Change(track, [&](D3DXTRACK_DESC& d) { d.Weight = weight; });
    }
    HRESULT SetTrackPosition(UINT track, DOUBLE position) override {
        return Change(track, [&](D3DXTRACK_DESC& d) { d.Position = position; });
    }
    HRESULT SetTrackEnable(UINT track, BOOL enable) override {
        return Change(track, [&](D3DXTRACK_DESC& d) { d.Enable = enable ? TRUE : FALSE; });
    }
    HRESULT SetTrackDesc(UINT track, D3DXTRACK_DESC* desc) override {
        if (!desc)
            return D3DERR_INVALIDCALL;
        return Change(track, [&](D3DXTRACK_DESC& d) { d = *desc; });
    }
    HRESULT GetTrackDesc(UINT track, D3DXTRACK_DESC* desc) override {
        if (track >= tracks_.size() || !desc)
            return D3DERR_INVALIDCALL;
        *desc = tracks_[track].desc;
        return D3D_OK;
    }
    HRESULT SetPriorityBlend(FLOAT blend) override {
        settled_ = false;
        priorityBlend_ = blend;
        return D3D_OK;
    }
    FLOAT GetPriorityBlend() override { return priorityBlend_; }

    // The Key... methods each fill in the value for their type and leave the checks, the handle
    // and the times to Key. The value may be stored as Speed or Weight, which share storage in the
    // description's union.
    D3DXEVENTHANDLE KeyTrackSpeed(UINT track, FLOAT speed, DOUBLE start, DOUBLE duration,
                                  D3DXTRANSITION_TYPE transition) override {
        D3DXEVENT_DESC d{};
        d.Type = D3DXEVENT_TRACKSPEED;
        d.Speed = speed;
        return Key(track, d, start, duration, transition);
    }
    D3DXEVENTHANDLE KeyTrackWeight(UINT track, FLOAT weight, DOUBLE start, DOUBLE duration,
                                   D3DXTRANSITION_TYPE transition) override {
        D3DXEVENT_DESC d{};
        d.Type = D3DXEVENT_TRACKWEIGHT;
        d.Weight = weight;
        return Key(track, d, start, duration, transition);
    }
    D3DXEVENTHANDLE KeyTrackPosition(UINT track, DOUBLE position, DOUBLE start) override {
        D3DXEVENT_DESC d{};
        d.Type = D3DXEVENT_TRACKPOSITION;
        d.Position = position;
        // Position and enable changes happen at once, so they have no duration and the transition
        // type plays no part.
        return Key(track, d, start, 0, D3DXTRANSITION_LINEAR);
    }
    D3DXEVENTHANDLE KeyTrackEnable(UINT track, BOOL enable, DOUBLE start) override {
        D3DXEVENT_DESC d{};
        d.Type = D3DXEVENT_TRACKENABLE;
        d.Enable = enable ? TRUE : FALSE;
        return Key(track, d, start, 0, D3DXTRANSITION_LINEAR);
    }
    D3DXEVENTHANDLE KeyPriorityBlend(FLOAT blend, DOUBLE start, DOUBLE duration,
                                     D3DXTRANSITION_TYPE transition) override {
        D3DXEVENT_DESC d{};
        d.Type = D3DXEVENT_PRIORITYBLEND;
        d.Weight = blend;
        // The blend belongs to the whole controller, so track 0 is only a placeholder here and Key
        // does not check it.
        return Key(0, d, start, duration, transition);
    }
    HRESULT UnkeyEvent(D3DXEVENTHANDLE handle) override {
        auto it = std::find_if(events_.begin(), events_.end(),
                               [&](const Event& e) { return e.handle == handle; });
        if (it == events_.end())
            return D3DERR_INVALIDCALL;
        // Removing an event under way leaves the track or blend at the value the last advance gave
        // it; it neither finishes nor goes back.
        events_.erase(it);
        return D3D_OK;
    }
    HRESULT UnkeyAllTrackEvents(UINT track) override {
        if (track >= tracks_.size())
            return D3DERR_INVALIDCALL;
        // Blend events are keyed with track 0 as a placeholder, so the type test keeps them when
        // track 0 is cleared.
        std::erase_if(events_, [&](const Event& e) {
            return e.desc.Type != D3DXEVENT_PRIORITYBLEND && e.desc.Track == track;
        });
        return D3D_OK;
    }
    HRESULT UnkeyAllPriorityBlends() override {
        std::erase_if(events_,
                      [](const Event& e) { return e.desc.Type == D3DXEVENT_PRIORITYBLEND; });
        return D3D_OK;
    }
    // Only events with a transition are marked as started; position and enable events are applied
    // and dropped within one advance and so are not reported here as current.
    D3DXEVENTHANDLE GetCurrentTrackEvent(UINT track, D3DXEVENT_TYPE type) override {
        for (const Event& e : events_)
            if (e.desc.Type == type && e.desc.Track == track && e.started)
                return e.handle;
        return D3DX_NO_EVENT;
    }
    D3DXEVENTHANDLE GetUpcomingTrackEvent(UINT track, D3DXEVENTHANDLE after) override {
        // D3DX_NO_EVENT starts from the earliest event. Otherwise the events up to and including
        // the given one are skipped, which lets a caller walk them by passing each result back. A
        // handle that is no longer keyed is never reached, and the answer is D3DX_NO_EVENT.
        bool passed = after == D3DX_NO_EVENT;
        for (const Event& e : Ordered()) {
            if (!passed) {
                passed = e.handle == after;
                continue;
            }
            if (e.desc.Type != D3DXEVENT_PRIORITYBLEND && e.desc.Track == track && !e.started)
                return e.handle;
        }
        return D3DX_NO_EVENT;
    }
    HRESULT ValidateEvent(D3DXEVENTHANDLE handle) override {
        for (const Event& e : events_)
            if (e.handle == handle)
                return D3D_OK;
        return D3DERR_INVALIDCALL;
    }
    HRESULT GetEventDesc(D3DXEVENTHANDLE handle, D3DXEVENT_DESC* desc) override {
        if (!desc)
            return D3DERR_INVALIDCALL;
        for (const Event& e : events_)
            if (e.handle == handle) {
                *desc = e.desc;
                return D3D_OK;
            }
        return D3DERR_INVALIDCALL;
    }
    HRESULT CloneAnimationController(UINT outputs, UINT sets, UINT tracks, UINT events,
                                     ID3DXAnimationController** out) override {
        if (!out)
            return D3DERR_INVALIDCALL;
        *out = nullptr;
        // Smaller limits than the registered outputs or sets would not hold them. The upper bounds
        // match those of D3DXCreateAnimationController.
        if (outputs < outputs_->outputs.size() || sets < sets_.size() || tracks == 0 ||
            tracks > 0x10000 || outputs > 0x100000 || sets > 0x100000 || events > 0x100000)
            return D3DERR_INVALIDCALL;
        auto* clone = new (std::nothrow) Controller(outputs, sets, tracks, events);
        if (!clone)
            return E_OUTOFMEMORY;
        // Replaces the empty list made by the constructor. Original and clone now write through
        // the same pointers until one of them registers an output, so whichever advances last
        // decides what the outputs hold.
        clone->outputs_ = outputs_;
        for (ID3DXAnimationSet* s : sets_)
            clone->RegisterAnimationSet(s);
        // A clone with fewer tracks gets the first ones and the rest are not carried over; added
        // tracks keep the defaults. Each track takes its own reference to its set.
        for (UINT i = 0; i < tracks && i < tracks_.size(); ++i) {
            clone->SetTrackAnimationSet(i, tracks_[i].set);
            clone->tracks_[i].desc = tracks_[i].desc;
        }
        clone->priorityBlend_ = priorityBlend_;
        *out = clone;
        return D3D_OK;
    }

private:
    // Shared by the track setters. Clearing settled_ makes the next advance apply events again, so
    // a value set by hand while a transition of the same kind runs on the track lasts until then.
    template <class F> HRESULT Change(UINT track, F change) {
        if (track >= tracks_.size())
            return D3DERR_INVALIDCALL;
        settled_ = false;
        change(tracks_[track].desc);
        return D3D_OK;
    }

    D3DXEVENTHANDLE Key(UINT track, D3DXEVENT_DESC desc, double start, double duration,
                        D3DXTRANSITION_TYPE transition) {
        if ((desc.Type != D3DXEVENT_PRIORITYBLEND && track >= tracks_.size()) ||
            events_.size() >= maxEvents_ || !std::isfinite(start) || !std::isfinite(duration) ||
            duration < 0)
            return D3DX_NO_EVENT;
        settled_ = false;
        desc.Track = track;
        desc.StartTime = start;
        desc.Duration = duration;
        desc.Transition = transition;
        // Handles count up from 1. When the counter reaches the value that means no event, it
        // starts again at 1, so neither that value nor 0 is handed out.
        if (++nextHandle_ == D3DX_NO_EVENT)
            nextHandle_ = 1;
        events_.push_back({nextHandle_, desc});
        return nextHandle_;
    }

    // Events by start time, earlier keyed first among equal times.
    std::vector<Event> Ordered() const {
        std::vector<Event> list = events_;
        std::stable_sort(list.begin(), list.end(), [](const Event& a, const Event& b) {
            return a.desc.StartTime < b.desc.StartTime;
        });
        return list;
    }

    // Applies each event whose time has come, in order of start, so where two touch the same value
    // the later start has the last word, and among equal starts the one keyed later.
    void ApplyEvents() {
        if (events_.empty())
            return;
        auto earlier = [](const Event& a, const Event& b) {
            return a.desc.StartTime < b.desc.StartTime;
        };
        // Usually keyed in order already; the sort would allocate its buffer.
        if (!std::is_sorted(events_.begin(), events_.end(), earlier))
            std::stable_sort(events_.begin(), events_.end(), earlier);
        bool anyFinished = false;
        for (Event& e : events_) {
            if (e.desc.StartTime > time_)
                continue;
            D3DXTRACK_DESC* track =
                e.desc.Type == D3DXEVENT_PRIORITYBLEND ? nullptr : &tracks_[e.desc.Track].desc;
            // Speed, weight and blend change gradually and share the code below through this
            // pointer. It stays null for position and enable events, which are applied in one
            // step.
            float* value = nullptr;
            if (e.desc.Type == D3DXEVENT_TRACKSPEED)
                value = &track->Speed;
            else if (e.desc.Type == D3DXEVENT_TRACKWEIGHT)
                value = &track->Weight;
            else if (e.desc.Type == D3DXEVENT_PRIORITYBLEND)
                value = &priorityBlend_;
            if (value) {
                // The starting value is taken when the event first takes effect, not when it was
                // keyed, so the transition begins from whatever earlier events or setters left
                // there.
                if (!e.started)
                    e.from = *value;
                // Going from 1 to 0 with start 2 and duration 4, time 3 gives f = 0.25 and a value
                // of 0.75. No duration means f = 1 at once, and the clamp makes an advance past
                // the end land on the target.
                double f = e.desc.Duration > 0 ? (time_ - e.desc.StartTime) / e.desc.Duration : 1;
                f = std::clamp(f, 0.0, 1.0);
                // The curve 3f² - 2f³ starts and ends with no slope: 0.25 becomes 0.15625, 0.5
                // stays 0.5, and 1 stays 1, so the finish test below works for both kinds.
                if (e.desc.Transition == D3DXTRANSITION_EASEINEASEOUT)
                    f = f * f * (3 - 2 * f);
                *value = float(e.from + (e.desc.Weight - e.from) * f); // Speed shares Weight
                e.started = true;
                if (f >= 1)
                    e.finished = anyFinished = true;
            } else if (e.desc.Type == D3DXEVENT_TRACKPOSITION) {
                // The track has been running since the event's time.
                track->Position = e.desc.Position +
                                  (track->Enable ? (time_ - e.desc.StartTime) * track->Speed : 0.0);
                e.finished = anyFinished = true;
            } else {
                track->Enable = e.desc.Enable;
                e.finished = anyFinished = true;
            }
        }
        // Erasing waits until the loop is over, as removing an event during it would upset the
        // iteration.
        if (anyFinished)
            std::erase_if(events_, [](const Event& e) { return e.finished; });
    }

    // Reports each callback key passed since the positions in before, which are unwrapped seconds
    // like the track's own. Tracks that stood still, moved backward or are disabled after the
    // events report nothing.
    void FireCallbacks(ID3DXAnimationCallbackHandler* handler, const std::vector<double>& before) {
        for (UINT i = 0; i < tracks_.size(); ++i) {
            const Track& t = tracks_[i];
            if (!t.set || !t.desc.Enable || t.desc.Position <= before[i])
                continue;
            double from = before[i];
            // Each round searches strictly after the last key found. It stops when the next key is
            // beyond the new position or makes no progress, and after 64 callbacks per track, so a
            // huge step over a short loop cannot hold up the advance.
            for (int guard = 0; guard < 64; ++guard) {
                double at = 0;
                void* data = nullptr;
                if (FAILED(t.set->GetCallback(from, D3DXCALLBACK_SEARCH_EXCLUDING_INITIAL_POSITION,
                                              &at, &data)) ||
                    at > t.desc.Position || at <= from)
                    break;
                handler->HandleCallback(i, data);
                from = at;
            }
        }
    }

    // The track's index to the outputs, looked up again once its set has
    // gained animations.
    void IndexOutputs(Track& t) {
        if (!t.index || t.index->animations != t.set->GetNumAnimations())
            t.index = outputs_->IndexOf(t.set);
    }

    void WriteOutputs() {
        // A track's place in its set's period is the same for every output.
        constexpr size_t MaxTracks = 8;
        double periodic[MaxTracks] = {};
        const size_t tracks = std::min(tracks_.size(), MaxTracks);
        // Looks up each playing track's index and periodic position once, before the loop over
        // outputs. The skip test must stay the same as in the inner loop below, which uses t.index
        // without checking it.
        for (size_t i = 0; i < tracks_.size(); ++i) {
            Track& t = tracks_[i];
            if (!t.set || !t.desc.Enable || t.desc.Weight == 0)
                continue;
            IndexOutputs(t);
            if (i < tracks)
                periodic[i] = t.set->GetPeriodicPosition(t.desc.Position);
        }
        const std::vector<Output>& outputs = outputs_->outputs;
        for (size_t out = 0; out < outputs.size(); ++out) {
            const Output& o = outputs[out];
            // One mix for low priority tracks and one for high; weights are averaged within a
            // priority, and the two results are blended afterwards.
            Mix mixes[2];
            for (size_t i = 0; i < tracks_.size(); ++i) {
                const Track& t = tracks_[i];
                if (!t.set || !t.desc.Enable || t.desc.Weight == 0)
                    continue;
                const int index = t.index->animationOf[out];
                if (index < 0)
                    continue;
                D3DXVECTOR3 s, m;
                D3DXQUATERNION r;
                // Tracks past the first eight have no stored position and work it out again for
                // each output; the result is the same.
                const double position =
                    i < tracks ? periodic[i] : t.set->GetPeriodicPosition(t.desc.Position);
                if (FAILED(t.set->GetSRT(position, UINT(index), &s, &r, &m)))
                    continue;
                mixes[t.desc.Priority == D3DXPRIORITY_HIGH ? 1 : 0].Add(t.desc.Weight, s, r, m);
            }
            // A sum of zero means no usable pose, and dividing by it in Finish must be avoided. An
            // output with neither mix keeps the value it had.
            Mix* low = mixes[0].weight != 0 ? &mixes[0] : nullptr;
            Mix* high = mixes[1].weight != 0 ? &mixes[1] : nullptr;
            if (!low && !high)
                continue; // nothing animates this output now
            if (low)
                low->Finish();
            if (high)
                high->Finish();
            D3DXVECTOR3 s, m;
            D3DXQUATERNION r;
            // The priority blend counts only when both priorities animate this output: 0 gives the
            // low mix, 1 the high one. With a single mix that one is used whole, whatever the
            // blend is.
            if (low && high) {
                D3DXVec3Lerp(&s, &low->s, &high->s, priorityBlend_);
                D3DXVec3Lerp(&m, &low->t, &high->t, priorityBlend_);
                D3DXQuaternionSlerp(&r, &low->r, &high->r, priorityBlend_);
            } else {
                const Mix* only = low ? low : high;
                s = only->s;
                m = only->t;
                r = only->r;
            }
            if (o.scale)
                *o.scale = s;
            if (o.rotation)
                *o.rotation = r;
            if (o.translation)
                *o.translation = m;
            if (o.matrix) {
                D3DXMATRIX ms, mr, mt;
                D3DXMatrixScaling(&ms, s.x, s.y, s.z);
                D3DXMatrixRotationQuaternion(&mr, &r);
                D3DXMatrixTranslation(&mt, m.x, m.y, m.z);
                // Vectors are rows here, so the leftmost matrix acts first: scale, then rotation,
                // then translation, which is therefore neither scaled nor turned. The second
                // product takes the first from o.matrix and writes back to it.
                D3DXMatrixMultiply(o.matrix, &ms, &mr);
                D3DXMatrixMultiply(o.matrix, o.matrix, &mt);
            }
        }
    }

    // What every advance reads first, side by side.
    double time_ = 0;
    float priorityBlend_ = 0;
    // The events were applied at the present time and nothing has changed a
    // track, the blend or the events since (taking events out changes
    // nothing the others set): applying them again at the same time would
    // set the same values. A model whose motion has ended advances by zero
    // every frame, its last cross-fade's events still keyed.
    bool settled_ = false;
    // Shared with clones of this controller, so it must not be changed while use_count is above 1,
    // except for adding indexes, which leaves the existing ones in place.
    std::shared_ptr<OutputList> outputs_;
    TrackList tracks_;
    std::vector<Event> events_;

    UINT maxOutputs_, maxSets_, maxEvents_;
    std::vector<ID3DXAnimationSet*> sets_;
    std::vector<double> before_; // the tracks' positions before an advance with callbacks
    D3DXEVENTHANDLE nextHandle_ = 0;
};

} // namespace

// Creates an empty set; numAnimations is the most that RegisterAnimationSRTKeys will accept, not a
// number made here. The output is null on each failure after the first check.
HRESULT D3DXCreateKeyframedAnimationSet(const char* name, DOUBLE ticks, D3DXPLAYBACK_TYPE playback,
                                        UINT numAnimations, UINT numCallbackKeys,
                                        const D3DXKEY_CALLBACK* callbackKeys,
                                        ID3DXKeyframedAnimationSet** set) {
    if (!set)
        return D3DERR_INVALIDCALL;
    *set = nullptr;
    // Written as a negated comparison so that NaN is refused as well. Ticks must be positive
    // because GetPeriod and GetCallback divide by them.
    if (!(ticks > 0) || !std::isfinite(ticks) || (numCallbackKeys && !callbackKeys) ||
        !Ascending(callbackKeys, numCallbackKeys) || playback > D3DXPLAY_PINGPONG)
        return D3DERR_INVALIDCALL;
    auto* made = new (std::nothrow) KeyframedSet(name, ticks, playback, numAnimations);
    if (!made)
        return E_OUTOFMEMORY;
    made->callbacks.assign(callbackKeys, callbackKeys + numCallbackKeys);
    *set = made;
    return D3D_OK;
}

// At least one track is needed; the other limits may be 0, and then the matching register or key
// calls are refused.
HRESULT D3DXCreateAnimationController(UINT outputs, UINT sets, UINT tracks, UINT events,
                                      ID3DXAnimationController** controller) {
    if (!controller)
        return D3DERR_INVALIDCALL;
    *controller = nullptr;
    if (tracks == 0 || tracks > 0x10000 || outputs > 0x100000 || sets > 0x100000 ||
        events > 0x100000)
        return D3DERR_INVALIDCALL;
    *controller = new (std::nothrow) Controller(outputs, sets, tracks, events);
    return *controller ? D3D_OK : E_OUTOFMEMORY;
}

// The root's own siblings are searched as well as its descendants. A null name finds the first
// frame without a name, and null is returned when nothing matches.
D3DXFRAME* D3DXFrameFind(const D3DXFRAME* root, const char* name) {
    // Iterative so that a long sibling chain cannot exhaust the stack.
    std::vector<const D3DXFRAME*> pending;
    if (root)
        pending.push_back(root);
    while (!pending.empty()) {
        const D3DXFRAME* f = pending.back();
        pending.pop_back();
        if (name ? (f->Name && std::strcmp(f->Name, name) == 0) : !f->Name)
            return const_cast<D3DXFRAME*>(f);
        // The sibling is pushed first and the child last, so the child is taken off first: the
        // whole subtree is visited before the next sibling.
        if (f->pFrameSibling)
            pending.push_back(f->pFrameSibling);
        if (f->pFrameFirstChild)
            pending.push_back(f->pFrameFirstChild);
    }
    return nullptr;
}

HRESULT D3DXFrameDestroy(D3DXFRAME* root, ID3DXAllocateHierarchy* alloc) {
    if (!root || !alloc)
        return D3DERR_INVALIDCALL;
    std::vector<D3DXFRAME*> pending{root};
    while (!pending.empty()) {
        D3DXFRAME* f = pending.back();
        pending.pop_back();
        // The links are read before DestroyFrame below, after which the frame may no longer exist.
        if (f->pFrameSibling)
            pending.push_back(f->pFrameSibling);
        if (f->pFrameFirstChild)
            pending.push_back(f->pFrameFirstChild);
        for (D3DXMESHCONTAINER* c = f->pMeshContainer; c;) {
            // The next container is fetched first for the same reason. The allocator's return
            // values are not looked at, so one failure does not stop the rest of the tree from
            // being destroyed.
            D3DXMESHCONTAINER* next = c->pNextMeshContainer;
            alloc->DestroyMeshContainer(c);
            c = next;
        }
        alloc->DestroyFrame(f);
    }
    return D3D_OK;
}

// Counts the named frames among the root, its siblings and all their descendants, which gives a
// number of outputs large enough for a controller that animates each named frame. A null root
// gives 0.
UINT D3DXFrameNumNamedMatrices(const D3DXFRAME* root) {
    UINT count = 0;
    std::vector<const D3DXFRAME*> pending;
    if (root)
        pending.push_back(root);
    while (!pending.empty()) {
        const D3DXFRAME* f = pending.back();
        pending.pop_back();
        count += f->Name != nullptr;
        if (f->pFrameSibling)
            pending.push_back(f->pFrameSibling);
        if (f->pFrameFirstChild)
            pending.push_back(f->pFrameFirstChild);
    }
    return count;
}
