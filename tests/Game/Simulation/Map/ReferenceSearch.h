// A literal A* over the path finder's cell states, written straight from the
// search's description: an unsorted open list searched for its least node,
// duplicates looked up among the nodes open before each expansion, the goal
// tested when generated, batches of 50, the full-rectangle segment test and a
// straightening that removes cells in place. The tie rule is the real
// search's: least f, then least estimate, then the node generated last.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "Simulation/Map/BL_PathFinder.h"

namespace ReferenceSearch {

// Finds a path by a slow, plain A* that tests can hold against the real path finder, reading
// nothing from it but its size and cell states. Find first moves a blocked start or goal with
// WalkBack, then expands nodes from the open list, using Better to choose the next and a table of
// expanded nodes to know what is closed. Once the goal is generated, the parents in that table
// give the path, which SegmentClear then helps to shorten. Serial numbers record the order of
// generation, so the order in which neighbours are added is part of the result.
struct Node {
    int Column, Row, ParentColumn, ParentRow, Estimate, Cost, Step;
    std::uint32_t Serial;
};

struct Result {
    BLPathResult Code = BLPathResult::Found;
    std::vector<PathCell> Path;
    PathCell End{-1, -1};
    bool EndWritten = false;
    int Expanded = 0;
    int Cost = -1;
};

inline bool Blocked(const BLPathFinder& f, int c, int r) {
    return f.GetCellState(c, r) == 9;
}

// Walks the line from one cell to the other until the blocked state matches that of the far end.
// The longer axis moves by one and the other is recomputed from the original line, so rounding
// does not build up: from (4, 2) towards (0, 0) the cells are (3, 1), (2, 1), (1, 0).
inline PathCell WalkBack(const BLPathFinder& f, PathCell towards, PathCell from) {
    const int tc = towards.Column, tr = towards.Row, fc = from.Column, fr = from.Row;
    const bool target = Blocked(f, tc, tr);
    int c = fc, r = fr;
    while (!(c == tc && r == tr) && Blocked(f, c, r) != target) {
        // Tested first so that a vertical line never reaches the division by fc - tc.
        if (c == tc) {
            r += tr < fr ? -1 : 1;
        } else if (float s = float(fr - tr) / float(fc - tc); s >= -1 && s <= 1) {
            c += tc < fc ? -1 : 1;
            r = tr + (fr - tr) * (c - tc) / (fc - tc);
        } else {
            r += tr < fr ? -1 : 1;
            c = tc + (fc - tc) * (r - tr) / (fr - tr);
        }
    }
    return {c, r};
}

inline bool SegmentClear(const BLPathFinder& f, PathCell a, PathCell b) {
    for (int i = std::min(a.Column, b.Column); i <= std::max(a.Column, b.Column); ++i)
        for (int j = std::min(a.Row, b.Row); j <= std::max(a.Row, b.Row); ++j) {
            // Each cell is widened to 0.6 either side of its centre and turned into a range along
            // the segment per axis. A segment within one row or column divides by zero, and the
            // resulting infinities make its cells count as touched.
            float tyLow = (float(j) - 0.6f - float(a.Row)) / float(b.Row - a.Row);
            float tyHigh = (float(j) + 0.6f - float(a.Row)) / float(b.Row - a.Row);
            float txLow = (float(i) - 0.6f - float(a.Column)) / float(b.Column - a.Column);
            float txHigh = (float(i) + 0.6f - float(a.Column)) / float(b.Column - a.Column);
            // All four pairings are compared, so it does not matter which end of a range is larger
            // when the segment runs backwards. One common sign means the ranges do not overlap.
            // From (0, 0) to (2, 2), cell (2, 0) gives -1, -1, -1.6, -0.4 and is skipped; cell (1,
            // 0) gives a last value of 0.1 and must be open.
            float d[4] = {tyLow - txLow, tyHigh - txHigh, tyLow - txHigh, tyHigh - txLow};
            bool le = d[0] <= 0 && d[1] <= 0 && d[2] <= 0 && d[3] <= 0;
            bool ge = d[0] >= 0 && d[1] >= 0 && d[2] >= 0 && d[3] >= 0;
            if (!le && !ge && Blocked(f, i, j))
                return false;
        }
    return true;
}

inline int Estimate(int gc, int gr, int c, int r) {
    int dx = std::int16_t(gc - c), dy = std::int16_t(gr - r);
    // Counted in cells and cut to a whole number, while steps cost 10 or 14. An offset of (3, 4)
    // gives 5, far below the real cost of 52.
    return int(std::sqrt(double(dx * dx + dy * dy)));
}

// Lower is taken first.
inline bool Better(const Node& a, const Node& b) {
    int fa = a.Cost + a.Estimate, fb = b.Cost + b.Estimate;
    if (fa != fb)
        return fa < fb;
    if (a.Estimate != b.Estimate)
        return a.Estimate < b.Estimate;
    return a.Serial > b.Serial;
}

inline Result Find(const BLPathFinder& f, int sc, int sr, int gc, int gr) {
    Result out;
    const int n = f.m_iWidth;
    PathCell start{sc, sr}, goal{gc, gr};
    // Nothing moves when both ends are blocked or both open. Otherwise just one end moves, and
    // only a moved goal changes the code and End.
    if (!(sc == gc && sr == gr) && Blocked(f, sc, sr) != Blocked(f, gc, gr)) {
        if (Blocked(f, sc, sr))
            start = WalkBack(f, goal, start);
        if (Blocked(f, gc, gr)) {
            goal = WalkBack(f, start, goal);
            out.End = goal;
            out.EndWritten = true;
            out.Code = BLPathResult::GoalMoved;
        }
    }
    // A goal walked back onto the start also ends here, with a path of one cell and the code still
    // GoalMoved.
    if (start.Column == goal.Column && start.Row == goal.Row && start.Column >= 0 &&
        start.Row >= 0 && start.Column < n && start.Row < f.m_iHeight) {
        out.Path = {start};
        out.Cost = 0;
        return out;
    }
    // Step -1 marks a cell not yet expanded. The start has Step 0, so it counts as closed once
    // taken.
    std::vector<Node> table(std::size_t(n) * n, Node{0, 0, 0, 0, 0, 0, -1, 0});
    std::vector<Node> open;
    if (start.Column >= 0 && start.Row >= 0 && start.Column < n && start.Row < n)
        open.push_back({start.Column, start.Row, start.Column, start.Row,
                        Estimate(goal.Column, goal.Row, start.Column, start.Row), 0, 0, 0});
    std::uint32_t serial = 0;
    std::vector<PathCell> collected;
    for (;;) { // batches
        // The batches carry no state of their own, so their size does not affect the result.
        for (int batch = 0; batch < 50; ++batch) {
            // Reached only when the start lies outside the grid, since an expansion that empties
            // the list leaves through the jump below.
            if (open.empty()) {
                out.End = start;
                out.EndWritten = true;
                out.Code = BLPathResult::GoalMoved;
                return out;
            }
            // The least node is placed last by the selection step.
            Node cur = open.back();
            open.pop_back();
            table[cur.Column + cur.Row * n] = cur;
            ++out.Expanded;
            const std::size_t before = open.size();
            const int x = cur.Column, y = cur.Row;
            auto ok = [&](int c, int r) { return !Blocked(f, c, r); };
            auto add = [&](int c, int r, int step) {
                open.push_back({c, r, x, y, 0, 0, step, ++serial});
            };
            if (x + 1 < n && ok(x + 1, y)) {
                add(x + 1, y, 10);
                // A diagonal needs both cells beside it open as well as its own, so paths do not
                // cut corners. From column 0 only the straight step leads right.
                if (x > 0 && ok(x, y + 1) && y + 1 < n && ok(x + 1, y + 1))
                    add(x + 1, y + 1, 14);
                if (x > 0 && ok(x, y - 1) && y - 1 >= 0 && ok(x + 1, y - 1))
                    add(x + 1, y - 1, 14);
            }
            if (x - 1 >= 0 && ok(x - 1, y)) {
                add(x - 1, y, 10);
                if (x < n && ok(x, y + 1) && y + 1 < n && ok(x - 1, y + 1))
                    add(x - 1, y + 1, 14);
                if (x < n && ok(x, y - 1) && y - 1 >= 0 && ok(x - 1, y - 1))
                    add(x - 1, y - 1, 14);
            }
            if (y + 1 < n && ok(x, y + 1))
                add(x, y + 1, 10);
            if (y - 1 >= 0 && ok(x, y - 1))
                add(x, y - 1, 10);
            // Taken from last to first, so erasing or reinserting at k leaves the candidates still
            // to come in place.
            for (std::size_t k = open.size(); k-- > before;) {
                Node cand = open[k];
                open.erase(open.begin() + std::ptrdiff_t(k));
                if (table[cand.Column + cand.Row * n].Step != -1)
                    continue;
                cand.Cost = cur.Cost + cand.Step;
                cand.Estimate = Estimate(goal.Column, goal.Row, cand.Column, cand.Row);
                bool found = false;
                // Only nodes open before this expansion can be duplicates, as one expansion adds
                // each neighbour once.
                for (std::size_t m = 0; m < before; ++m)
                    if (open[m].Column == cand.Column && open[m].Row == cand.Row) {
                        found = true;
                        if (cand.Cost < open[m].Cost) {
                            // The old serial keeps the node's place among ties, though its parent
                            // and cost are new.
                            cand.Serial = open[m].Serial; // improved in place
                            open[m] = cand;
                        }
                        break;
                    }
                if (found)
                    continue;
                open.insert(open.begin() + std::ptrdiff_t(k), cand);
                // The search stops at the first sight of the goal, so Cost belongs to that route
                // even if a cheaper one exists.
                if (cand.Column == goal.Column && cand.Row == goal.Row) {
                    out.Cost = cand.Cost;
                    collected.push_back({cand.Column, cand.Row});
                    Node at = cur;
                    for (;;) {
                        collected.push_back({at.Column, at.Row});
                        // The start is its own parent, which ends the walk back.
                        if (at.ParentColumn == at.Column && at.ParentRow == at.Row)
                            break;
                        at = table[at.ParentColumn + at.ParentRow * n];
                    }
                    goto done;
                }
            }
            // With nothing left to expand, Path stays empty, Cost stays -1 and the code keeps its
            // earlier value.
            if (open.empty())
                goto done;
            {
                std::size_t best = 0;
                for (std::size_t m = 1; m < open.size(); ++m)
                    if (Better(open[m], open[best]))
                        best = m;
                // The next pass takes the last element. The swap may disturb the list's order
                // freely, because serials decide every tie.
                std::swap(open[best], open.back());
            }
        }
    }
done:
    std::vector<PathCell> cells(collected.rbegin(), collected.rend());
    if (cells.size() > 2) {
        // b is two places after a. A clear segment drops the cell between, and b then names the
        // following cell without moving; a blocked one makes the cell before b the new anchor.
        // Five cells in the open shrink to 4, 3, then 2. Cost keeps its value from before.
        std::size_t a = 0, b = 2;
        while (b < cells.size()) {
            if (SegmentClear(f, cells[a], cells[b]))
                cells.erase(cells.begin() + std::ptrdiff_t(a + 1));
            else
                a = b - 1, b = b + 1;
        }
    }
    out.Path = cells;
    return out;
}

} // namespace ReferenceSearch
