// The configuration and observation side of the Direct3D 9 stand-in: the adapter
// descriptions, the chosen back end, device loss, occlusion answers, the live
// devices and the call recorder that tests read.
#include "Direct3D/D3D9Core.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <unordered_map>

namespace Platform::D3D9 {

namespace {

// Holds the process-wide settings and observations behind the free functions below: adapters,
// back-end choice, occlusion answers, live devices, object numbers and recorded calls. Tests and
// the host write the settings, and the core reads them back through the Configured and Now
// functions. Devices enter and leave a list that Resolve searches whenever a caller names a device
// or passes null for the newest. Record formats a call and appends it while the recorder is on.
// The mutex covers the recorder and the object numbers; the functions for the other fields do not
// take it.
struct ControlState {
    std::mutex lock; // devices created with D3DCREATE_MULTITHREADED may record from threads
    std::vector<AdapterConfig> adapters;
    BackendKind backend = BackendKind::Recording;
    DWORD occlusionPixels = 0;
    UINT occlusionLatency = 0;
    bool recording = false;
    std::vector<RecordedCall> calls;
    std::vector<Device*> devices; // in creation order
    std::unordered_map<const void*, unsigned> ids;
    // Starts at 1 because ObjectId returns 0 for an unknown object.
    unsigned nextId = 1;
};

// Built on the first call, so code that runs during static initialization already finds it
// constructed.
ControlState& Control() {
    static ControlState state;
    return state;
}

// The list is empty at start and after ResetConfiguration; filling it here means callers can rely
// on adapters[0] existing.
std::vector<AdapterConfig>& Adapters() {
    ControlState& c = Control();
    if (c.adapters.empty())
        c.adapters.push_back(DefaultAdapterConfig());
    return c.adapters;
}

// A non-null pointer is only compared with the live devices, not dereferenced, so one that has
// been unregistered yields null.
Device* Resolve(IDirect3DDevice9* device) {
    ControlState& c = Control();
    if (!device)
        return c.devices.empty() ? nullptr : c.devices.back();
    for (Device* d : c.devices)
        if (static_cast<IDirect3DDevice9*>(d) == device)
            return d;
    return nullptr;
}

} // namespace

// ---- Adapter configuration -----------------------------------------------------------------
void SetAdapterCount(UINT count) {
    // 0 becomes 1 and 12 becomes 8; the lower bound keeps adapter 0, the fallback for bad indices.
    count = std::clamp(count, 1u, 8u);
    std::vector<AdapterConfig>& adapters = Adapters();
    size_t old = adapters.size();
    AdapterConfig first = adapters[0];
    adapters.resize(count, first);
    // Runs only when the list grew. Going from 1 to 3 gives entries 1 and 2 their own ordinals and
    // names ending in DISPLAY2 and DISPLAY3; shrinking drops entries from the end.
    for (size_t i = old; i < count; ++i) {
        adapters[i].caps.AdapterOrdinal = static_cast<UINT>(i);
        adapters[i].caps.MasterAdapterOrdinal = static_cast<UINT>(i);
        std::snprintf(adapters[i].identifier.DeviceName, sizeof adapters[i].identifier.DeviceName,
                      "\\\\.\\DISPLAY%zu", i + 1);
    }
}

UINT GetConfiguredAdapterCount() {
    return static_cast<UINT>(Adapters().size());
}

void SetAdapterConfig(UINT adapter, const AdapterConfig& config) {
    std::vector<AdapterConfig>& adapters = Adapters();
    if (adapter < adapters.size())
        adapters[adapter] = config;
}

AdapterConfig GetAdapterConfig(UINT adapter) {
    std::vector<AdapterConfig>& adapters = Adapters();
    return adapters[adapter < adapters.size() ? adapter : 0];
}

UINT AdapterCountNow() {
    return static_cast<UINT>(Adapters().size());
}

// An index out of range gives adapter 0. The reference points into the list, so do not keep it
// across SetAdapterCount or ResetConfiguration.
const AdapterConfig& AdapterNow(UINT adapter) {
    std::vector<AdapterConfig>& adapters = Adapters();
    return adapters[adapter < adapters.size() ? adapter : 0];
}

bool Contains(const std::vector<D3DFORMAT>& list, D3DFORMAT format) {
    return std::find(list.begin(), list.end(), format) != list.end();
}

// Live devices and object numbers stay, so numbering continues across resets.
void ResetConfiguration() {
    ControlState& c = Control();
    c.adapters.clear();
    InjectBackend(nullptr);
    c.backend = BackendKind::Recording;
    c.occlusionPixels = 0;
    c.occlusionLatency = 0;
    std::lock_guard<std::mutex> guard(c.lock);
    c.recording = false;
    c.calls.clear();
}

void SetBackend(BackendKind kind) {
    Control().backend = kind;
}
BackendKind GetBackend() {
    return Control().backend;
}
BackendKind ConfiguredBackend() {
    return Control().backend;
}

// ---- Devices --------------------------------------------------------------------------------
void RegisterLiveDevice(Device* device) {
    Control().devices.push_back(device);
}

void UnregisterLiveDevice(Device* device) {
    std::vector<Device*>& devices = Control().devices;
    // Keeps the order of the remaining devices, so the last entry is still the newest one alive.
    devices.erase(std::remove(devices.begin(), devices.end(), device), devices.end());
}

void SetDeviceState(DeviceState state, IDirect3DDevice9* device) {
    if (Device* d = Resolve(device))
        d->SetState(state);
}

DeviceState GetDeviceState(IDirect3DDevice9* device) {
    Device* d = Resolve(device);
    return d ? d->State() : DeviceState::Ok;
}

IDirect3DDevice9* LastDevice() {
    return Resolve(nullptr);
}

UINT PresentCount(IDirect3DDevice9* device) {
    Device* d = Resolve(device);
    return d ? d->Presents() : 0;
}

DrawCounts DrawCount(IDirect3DDevice9* device) {
    Device* d = Resolve(device);
    return d ? DrawCounts{d->Draws(), d->IndexedDraws()} : DrawCounts{};
}

UINT ProgramFailures(IDirect3DDevice9* device) {
    Device* d = Resolve(device);
    return d ? d->GetBackendImpl().ProgramFailures() : 0;
}

std::string BackendDescription(IDirect3DDevice9* device) {
    Device* d = Resolve(device);
    return d ? d->GetBackendImpl().Description() : std::string();
}

void SetOcclusionResult(DWORD pixels, UINT latency) {
    Control().occlusionPixels = pixels;
    Control().occlusionLatency = latency;
}
DWORD ConfiguredOcclusionPixels() {
    return Control().occlusionPixels;
}
UINT ConfiguredOcclusionLatency() {
    return Control().occlusionLatency;
}

// ---- Object numbers
unsigned NewObjectId(const void* object) {
    ControlState& c = Control();
    std::lock_guard<std::mutex> guard(c.lock);
    unsigned id = c.nextId++;
    // Overwrites any entry left at this address, so a new object in reused memory gets its own
    // number.
    c.ids[object] = id;
    return id;
}

void ForgetObjectId(const void* object) {
    ControlState& c = Control();
    std::lock_guard<std::mutex> guard(c.lock);
    c.ids.erase(object);
}

unsigned ObjectId(const void* object) {
    ControlState& c = Control();
    std::lock_guard<std::mutex> guard(c.lock);
    // Uses find because indexing the map would insert an entry for each unknown address.
    auto it = c.ids.find(object);
    return it == c.ids.end() ? 0 : it->second;
}

// ---- Recorder
void EnableRecorder(bool on) {
    ControlState& c = Control();
    std::lock_guard<std::mutex> guard(c.lock);
    c.recording = on;
}

bool RecorderEnabled() {
    return Recording();
}

bool Recording() {
    ControlState& c = Control();
    std::lock_guard<std::mutex> guard(c.lock);
    return c.recording;
}

void ClearRecorder() {
    ControlState& c = Control();
    std::lock_guard<std::mutex> guard(c.lock);
    c.calls.clear();
}

// Copied under the lock, so the caller can walk the result while other threads keep recording.
std::vector<RecordedCall> RecordedCalls() {
    ControlState& c = Control();
    std::lock_guard<std::mutex> guard(c.lock);
    return c.calls;
}

std::vector<std::string> RecordedCallTexts() {
    std::vector<std::string> texts;
    for (const RecordedCall& call : RecordedCalls())
        texts.push_back(call.Text());
    return texts;
}

void Record(const char* name, const char* format, ...) {
    // Skips the formatting cost when off. Recording releases the mutex before returning, which
    // matters because it is not recursive and is taken again below.
    if (!Recording())
        return;
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass consumes its argument list, so it gets a copy and the original serves the
    // writing pass.
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // "%u,%u" with 7 and 1 measures 3 characters; the second pass is given 4 to fit the
    // terminator. A formatting error leaves the arguments empty, yet the call is still recorded.
    std::string arguments(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(arguments.data(), arguments.size() + 1, format, args);
    va_end(args);
    ControlState& c = Control();
    std::lock_guard<std::mutex> guard(c.lock);
    c.calls.push_back({name, arguments});
}

// Values 1 and 0.5 give "{1,0.5}", and a count of 0 gives "{}" without reading the pointer. %g
// keeps six significant digits, so close values can look equal.
std::string FloatList(const float* values, UINT count) {
    std::string text = "{";
    char number[32];
    for (UINT i = 0; i < count; ++i) {
        std::snprintf(number, sizeof number, i ? ",%g" : "%g", static_cast<double>(values[i]));
        text += number;
    }
    return text + "}";
}

} // namespace Platform::D3D9
