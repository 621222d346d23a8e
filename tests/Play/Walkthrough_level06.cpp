// Mission 06 ("level06") played by a player's input in the real program: the
// three villages reached and their people led to the transports, then the
// Chinese main group beaten (the win), and the defeat when the civilians of
// a village are lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Play/Walkthrough.h"

namespace {

using namespace Walk;

// The player's force: its units that take orders (the villagers aside), and
// the middle of its largest crowd.
struct Force {
    std::vector<const Unit*> Units;
    float X = 0, Z = 0;
};

Force ForceOf(const Report& r) {
    Force f;
    for (const Unit& u : r.Units)
        if (u.Commanded(0) && u.Health > 0 && u.Type != "RussianCivil")
            f.Units.push_back(&u);
    // The middle of the largest crowd: the unit with the most others near it.
    std::size_t most = 0;
    for (const Unit* u : f.Units) {
        std::size_t near = 0;
        float x = 0, z = 0;
        for (const Unit* v : f.Units)
            if (std::hypot(u->X - v->X, u->Z - v->Z) < 4000) {
                ++near;
                x += v->X;
                z += v->Z;
            }
        if (near > most) {
            most = near;
            f.X = x / float(near);
            f.Z = z / float(near);
        }
    }
    return f;
}

const Unit* NearestEnemy(const Report& r, float x, float z, float within) {
    const Unit* best = nullptr;
    float nearest = within;
    for (const Unit& u : r.Units) {
        if (u.Player != 1 || u.Health <= 0 || u.Kind == 0)
            continue;
        const float d = std::hypot(u.X - x, u.Z - z);
        if (d < nearest) {
            nearest = d;
            best = &u;
        }
    }
    return best;
}

// A right click on the unit: on the screen when it is there, else on its
// place on the minimap.
std::string RightClickOn(const Report& r, const Unit& u) {
    if (u.OnScreen() && InPlayArea(float(u.Sx), float(u.Sy)))
        return Step("rclick", float(u.Sx), float(u.Sy));
    return OnMap("rclick", r, u.X, u.Z);
}

// The ids of the units of that type that stand near a point at the start.
std::vector<int> IdsNear(const Report& r, const std::string& type, float x, float z, float within) {
    std::vector<int> ids;
    for (const Unit& u : r.Units)
        if (u.Type == type && std::hypot(u.X - x, u.Z - z) < within)
            ids.push_back(u.Id);
    return ids;
}

// The world points of the markers of the task with that title.
std::vector<std::pair<float, float>> TaskPoints(const Report& r, const std::string& name) {
    std::vector<std::pair<float, float>> points;
    for (const Objective& o : Objectives(r))
        if (o.Name == name)
            for (const auto& [sx, sy] : Markers(r, o.Index))
                points.push_back(FromMap(r, float(sx), float(sy)));
    return points;
}

// Where the tasks send the player, as their markers show it: the villages
// in the order the force visits them from the start in the south-west, the
// transports (the rescue's marker with the carriers beside it) and the
// Chinese strike group.
struct Village {
    float X, Z;
};
struct Targets {
    std::vector<Village> Villages;
    float TransportsX = 0, TransportsZ = 0;
    float ChineseX = 0, ChineseZ = 0;
    bool Known = false;
};

Targets Read(const Report& r) {
    Targets t;
    const auto rescue = TaskPoints(r, "Спасти мирных жителей");
    const auto fight = TaskPoints(r, "Разбить китайцев");
    if (rescue.empty() || fight.empty())
        return t;
    bool transports = false;
    for (const auto& [x, z] : rescue) {
        if (!IdsNear(r, "RussianBMP", x, z, 2500).empty()) {
            t.TransportsX = x;
            t.TransportsZ = z;
            transports = true;
        } else {
            t.Villages.push_back({x, z});
        }
    }
    std::sort(t.Villages.begin(), t.Villages.end(), [](const Village& a, const Village& b) {
        return std::hypot(a.X - 11000, a.Z - 21000) < std::hypot(b.X - 11000, b.Z - 21000);
    });
    t.ChineseX = fight.front().first;
    t.ChineseZ = fight.front().second;
    t.Known = transports && t.Villages.size() == 3;
    return t;
}

// Plays on (boxes closed) until both tasks are given with their markers.
Targets AwaitTasks(Walkthrough& walk) {
    walk.PlayUntil([](const Report& r) { return Read(r).Known; },
                   [](const Report& r) { return CloseBoxes(r); }, 120);
    return Read(walk.Now);
}

// The men of the start (Ivan, his riflemen and the two angels) framed and
// made quick squad 1.
std::string TakeTheForce(const Report& r) {
    std::vector<const Unit*> force;
    for (const Unit& u : r.Units)
        if (u.Commanded(0) && std::hypot(u.X - 11000, u.Z - 21000) < 3000)
            force.push_back(&u);
    const std::string frame = Frame(force);
    return frame.empty() ? std::string() : frame + "wait 2\nkey ctrl+1\nwait 2\n";
}

// A village's people: reached once they take the player's orders (Owner 1).
std::vector<const Unit*> PeopleOf(const Report& r, const std::vector<int>& ids) {
    std::vector<const Unit*> people;
    for (int id : ids)
        if (const Unit* u = r.Find(id); u && u->Health > 0)
            people.push_back(u);
    return people;
}

// The ids of the player's units of that type that take orders.
std::vector<int> OwnOfType(const Report& r, const std::string& type) {
    std::vector<int> ids;
    for (const Unit& u : r.Units)
        if (u.Commanded(0) && u.Type == type && u.Health > 0)
            ids.push_back(u.Id);
    return ids;
}

// The units of those ids still alive.
std::vector<const Unit*> Living(const Report& r, const std::vector<int>& ids) {
    std::vector<const Unit*> alive;
    for (int id : ids)
        if (const Unit* u = r.Find(id); u && u->Health > 0)
            alive.push_back(u);
    return alive;
}

// The middle of some units.
void Middle(const std::vector<const Unit*>& units, float& x, float& z) {
    x = z = 0;
    for (const Unit* u : units) {
        x += u->X / float(units.size());
        z += u->Z / float(units.size());
    }
}

// The player wins: the two tanks that wait by the transports in the
// north-west are the player's until the first village is reached (the
// mission takes them over then to guard the boarding): they are framed,
// made quick squad 2 and sent at the Chinese main group in the north-east,
// each of its units right-clicked on the screen (objective 2). The men of
// the start, quick squad 1, wait short of the first village meanwhile; then
// they walk to each village in turn, and each village's people, once
// reached, are clicked and sent to the transports (they board there:
// objective 1 once all three groups are aboard). The villages, the
// transports and the Chinese group are where the tasks' markers show them.
// Both done, the level is won (in some 16 to 19 game minutes).
TEST(level06, Won) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level06", 4, 20, 9);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    Trace(walk.Now, "start");
    const std::vector<int> tanks = OwnOfType(walk.Now, "RussianT34");
    ASSERT_EQ(tanks.size(), 2u) << walk.Now.Text;
    const std::string take = TakeTheForce(walk.Now);
    ASSERT_FALSE(take.empty()) << walk.Now.Text;
    // The men on their way to the first village (they wait short of it),
    // the camera on the tanks.
    ASSERT_TRUE(walk.Play(CloseBoxes(walk.Now) + take + OnMap("rclick", walk.Now, 21000, 37000) +
                          "wait 2\n" + OnMap("click", walk.Now, 17500, 60500)));
    // The villages, the transports and the Chinese group, as the tasks'
    // markers show them.
    const Targets to = AwaitTasks(walk);
    ASSERT_TRUE(to.Known) << walk.Now.Text;
    std::vector<int> people[3];
    for (int k = 0; k < 3; ++k)
        people[k] = IdsNear(walk.Now, "RussianCivil", to.Villages[k].X, to.Villages[k].Z, 2000);
    for (const std::vector<int>& ids : people)
        ASSERT_EQ(ids.size(), 3u) << walk.Now.Text;
    std::vector<int> chinese;
    for (const Unit& u : walk.Now.Units)
        if (u.Player == 1 && std::hypot(u.X - to.ChineseX, u.Z - to.ChineseZ) < 2500)
            chinese.push_back(u.Id);
    ASSERT_EQ(chinese.size(), 4u) << walk.Now.Text;
    bool squad2 = false, sent[3] = {false, false, false};
    float lookZ = 59500;
    for (int i = 0; i < 200 && Result(walk.Now) == 0; ++i) {
        const Report& r = walk.Now;
        std::string steps = CloseBoxes(r), note;
        const std::vector<const Unit*> armour = Living(r, tanks);
        const std::vector<const Unit*> enemy = Living(r, chinese);
        bool beaten = enemy.empty();
        for (const Objective& o : Objectives(r))
            beaten = beaten || (o.Name == "Разбить китайцев" && o.Done);
        if (!squad2) {
            const std::string frame = Frame(armour);
            if (!frame.empty()) {
                steps += frame + "wait 2\nkey ctrl+2\nwait 2\n";
                squad2 = true;
                note += "squad 2; ";
            } else {
                // The camera moves south while a tank stands below the
                // play area, north while one stands above it.
                for (const Unit* u : armour)
                    if (u->Sy > 0.55f * float(Height))
                        lookZ -= 500;
                    else if (u->OnScreen() && u->Sy < 0.2f * float(Height))
                        lookZ += 500;
                steps += OnMap("click", r, 17500, lookZ);
                note += "looking for the tanks;";
                for (const Unit* u : armour)
                    note += " (" + std::to_string(u->Sx) + " " + std::to_string(u->Sy) + ")";
            }
        }
        if (squad2 && !beaten && !armour.empty()) {
            float x, z;
            Middle(armour, x, z);
            const Unit* near = nullptr;
            for (const Unit* e : enemy)
                if (!near || std::hypot(e->X - x, e->Z - z) < std::hypot(near->X - x, near->Z - z))
                    near = e;
            steps += "key 2\nwait 2\n";
            if (near && near->OnScreen() && InPlayArea(float(near->Sx), float(near->Sy))) {
                steps += Step("rclick", float(near->Sx), float(near->Sy));
                note += "tanks at " + near->Type + " " + std::to_string(int(near->Health)) + " " +
                        near->State + " (" + std::to_string(near->Sx) + " " +
                        std::to_string(near->Sy) + "); ";
                for (const Unit* u : armour)
                    note += u->State + " t" + std::to_string(u->Target) + " " +
                            std::to_string(int(u->Health)) + " d" +
                            std::to_string(int(std::hypot(u->X - near->X, u->Z - near->Z))) + "; ";
            } else {
                steps += OnMap("rclick", r, to.ChineseX, to.ChineseZ);
                note += "tanks to the Chinese; ";
            }
            steps += "wait 2\n" + OnMap("click", r, x, z);
        }
        if (beaten) {
            int next = 3;
            for (int k = 0; k < 3; ++k) {
                const std::vector<const Unit*> group = PeopleOf(r, people[k]);
                const bool reached = !group.empty() && group.front()->Owner == 1;
                if (!reached && next == 3 && !sent[k])
                    next = k;
                if (!reached || sent[k])
                    continue;
                // Reached: one of them clicked (his squad with him) and sent on.
                for (const Unit* one : group)
                    if (one->OnScreen() && InPlayArea(float(one->Sx), float(one->Sy))) {
                        steps += Step("click", float(one->Sx), float(one->Sy)) + "wait 2\n" +
                                 OnMap("rclick", r, to.TransportsX, to.TransportsZ) + "wait 2\n";
                        sent[k] = true;
                        note += "village " + std::to_string(k) + " sent; ";
                        break;
                    }
            }
            steps += "key 1\nwait 2\n";
            const Force f = ForceOf(r);
            if (next < 3) {
                steps += OnMap("rclick", r, to.Villages[next].X, to.Villages[next].Z);
                note += "to village " + std::to_string(next);
            } else if (const Unit* near = NearestEnemy(r, f.X, f.Z, 2500)) {
                steps += RightClickOn(r, *near);
                note += "at " + near->Type;
            }
            if (!f.Units.empty())
                steps += OnMap("click", r, f.X, f.Z);
        }
        if (!walk.Play(steps))
            break;
        Trace(walk.Now, note);
    }
    ASSERT_EQ(Result(walk.Now), 1) << walk.Now.Text << walk.Game.Logs();
    ASSERT_TRUE(walk.Play(Shot("level06-won"), 2));
    EXPECT_EQ(Result(walk.Now), 1);
    EXPECT_EQ(ObjectiveLines(walk.Now), (std::vector<std::string>{
                                            "Новая задача: Спасти мирных жителей",
                                            "Новая задача: Разбить китайцев",
                                            "Новая задача: Захватить площадку",
                                            "Задача выполнена: Разбить китайцев",
                                            "Задача выполнена: Спасти мирных жителей",
                                        }))
        << walk.Now.Text;
    EXPECT_NE(Decided(walk.Game).find("Match decided on level06: player 0 wins"), std::string::npos)
        << Decided(walk.Game);
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    // The next level is open, saved in the profile.
    EXPECT_EQ(LevelsAccessible(walk.Game.Dir), 7);
}

// The defeat the story names: the civilians lost ("Мирные жители погибли!").
// The force reaches the nearest village; its people, now the player's, are
// sent east into the Chinese invaders, who shoot them down.
TEST(level06, Lost) {
    WALK_NEEDS_DISPLAY();
    TempFolder folder;
    Walkthrough walk(folder.Path, "level06", 4, 10, 9);
    ASSERT_FALSE(walk.Now.Text.empty()) << walk.Game.Logs();
    const std::string take = TakeTheForce(walk.Now);
    ASSERT_FALSE(take.empty()) << walk.Now.Text;
    ASSERT_TRUE(walk.Play(CloseBoxes(walk.Now) + take));
    // The nearest village, as the rescue's markers show it.
    const Targets to = AwaitTasks(walk);
    ASSERT_TRUE(to.Known) << walk.Now.Text;
    const Village first = to.Villages.front();
    const std::vector<int> ids = IdsNear(walk.Now, "RussianCivil", first.X, first.Z, 2000);
    ASSERT_EQ(ids.size(), 3u) << walk.Now.Text;
    ASSERT_TRUE(walk.Play("key 1\nwait 2\n" + OnMap("rclick", walk.Now, first.X, first.Z)));
    bool sent = false;
    const bool ended = walk.PlayUntil(
        [](const Report& r) { return Result(r) != 0; },
        [&](const Report& r) {
            Trace(r, sent ? "sent" : "to the village");
            std::string steps = CloseBoxes(r);
            const std::vector<const Unit*> group = PeopleOf(r, ids);
            if (!sent && !group.empty() && group.front()->Owner == 1)
                for (const Unit* one : group)
                    if (one->OnScreen() && InPlayArea(float(one->Sx), float(one->Sy))) {
                        steps += Step("click", float(one->Sx), float(one->Sy)) + "wait 2\n" +
                                 OnMap("rclick", r, 52000, 44000) + "wait 2\n";
                        sent = true;
                        break;
                    }
            // The camera follows the people (the force before they are reached).
            if (!group.empty() && sent)
                return steps + OnMap("click", r, group.front()->X, group.front()->Z);
            return steps + OnMap("click", r, first.X, first.Z);
        },
        900);
    ASSERT_TRUE(ended) << "the level neither ended nor went on\n"
                       << walk.Now.Text << walk.Game.Logs();
    EXPECT_EQ(Result(walk.Now), 2) << walk.Now.Text;
    const std::vector<std::string> talk = Said(walk.Now, "talk");
    EXPECT_NE(std::find(talk.begin(), talk.end(), "Мирные жители погибли!"), talk.end())
        << walk.Now.Text;
    EXPECT_NE(Decided(walk.Game).find("Match decided on level06: player 1 wins"), std::string::npos)
        << Decided(walk.Game);
    EXPECT_TRUE(walk.Quit()) << walk.Game.Logs();
    EXPECT_LE(LevelsAccessible(walk.Game.Dir), 6) << "nothing more opens";
}

} // namespace
