// The frame update of 1,000 tracers in flight while four stop-time zones
// live: every tracer asks the zones each frame. Beside it, the floor: a plain
// loop that moves 1,000 points and tests each against four cylinders. The
// tracers should stay within three times the floor.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "App/Shell/BL_GameApplication.h"
#include "Foundation/Support/BL_Timer.h"
#include "World/Effects/BL_Animator.h"
#include "World/Effects/BL_StopTime.h"
#include "World/Effects/BL_TracerBullet.h"

namespace {

constexpr int Tracers = 1000;
constexpr float FrameSeconds = 1.0f / 60.0f;

// The zones stand far from the flight lanes, which cover x from 0 to 8000 and z from 0 to 999. The
// smallest x distance to a centre is 12000 against a radius of 3000, so a point is tested against
// all four and matches none.
const std::array<D3DXVECTOR3, 4> ZoneCentres = {
    D3DXVECTOR3(-20000, 0, -20000), D3DXVECTOR3(20000, 0, -20000), D3DXVECTOR3(-20000, 0, 20000),
    D3DXVECTOR3(20000, 0, 20000)};

// Shot i keeps its own lane at z = i, and To gives the same lane 8000 units further along x.
D3DXVECTOR3 From(int i) {
    return D3DXVECTOR3(0.0f, 100.0f, float(i));
}
D3DXVECTOR3 To(int i) {
    return D3DXVECTOR3(8000.0f, 100.0f, float(i));
}

void TracersAmongZones(benchmark::State& state) {
    BLGameApplication app;
    BLTimer timer;
    BLAnimator animator;
    // The frame length is fixed by hand rather than measured, so the step does not depend on how
    // fast the benchmark runs.
    timer.m_fScaledFrameSeconds = FrameSeconds;
    for (const D3DXVECTOR3& centre : ZoneCentres) {
        auto* zone = new BLStopTime;
        zone->SetPosition(centre);
        zone->m_fMaxRadius = 3000.0f;
        zone->m_fHeight = 1000.0f;
        zone->Start(&app.m_StopTimeZones);
        // Set after Start and equal to m_fMaxRadius, so the zones have their full size from the
        // first frame.
        zone->m_fRadius = 3000.0f;
    }
    std::vector<BLTracerBullet*> shots;
    for (int i = 0; i < Tracers; ++i) {
        BLTracerBullet* shot = BLTracerBullet::Allocate();
        shot->Launch(From(i), To(i), 3000.0f, false);
        shots.push_back(shot);
    }
    for (auto _ : state) {
        for (int i = 0; i < Tracers; ++i) {
            BLTracerBullet* shot = shots[std::size_t(i)];
            shot->Update();
            // A shot that has hit is launched again along its lane, which keeps the number in
            // flight at 1,000 throughout the run.
            if (shot->m_bHit) {
                shot->m_bHit = false;
                shot->Launch(From(i), To(i), 3000.0f, false);
            }
        }
        benchmark::DoNotOptimize(shots.front()->m_vPosition);
    }
    // The shots are released one by one before DeleteAll runs.
    for (BLTracerBullet* shot : shots)
        shot->Release();
    BLTracerBullet::DeleteAll();
    state.SetItemsProcessed(state.iterations() * Tracers);
}
BENCHMARK(TracersAmongZones);

void PointsAmongCylinders(benchmark::State& state) {
    std::vector<D3DXVECTOR3> points, steps;
    for (int i = 0; i < Tracers; ++i) {
        points.push_back(From(i));
        // About 50 units a frame, the same 3000 per second the tracers are launched with, so a
        // point crosses its lane in about 160 frames and then starts again.
        steps.push_back(D3DXVECTOR3(3000.0f * FrameSeconds, 0, 0));
    }
    const float radiusSq = 3000.0f * 3000.0f;
    int inside = 0;
    for (auto _ : state) {
        for (int i = 0; i < Tracers; ++i) {
            D3DXVECTOR3& p = points[std::size_t(i)];
            p += steps[std::size_t(i)];
            if (p.x > 8000.0f)
                p = From(i);
            for (const D3DXVECTOR3& c : ZoneCentres) {
                const float dx = p.x - c.x, dz = p.z - c.z;
                // Height is left out: the cylinder test compares squared distance in the x-z
                // plane, which avoids a square root.
                if (dx * dx + dz * dz <= radiusSq) {
                    ++inside;
                    break;
                }
            }
        }
        // Keeping the count and a point observable stops the compiler from dropping the loop.
        benchmark::DoNotOptimize(inside);
        benchmark::DoNotOptimize(points.front());
    }
    state.SetItemsProcessed(state.iterations() * Tracers);
}
BENCHMARK(PointsAmongCylinders);

} // namespace
