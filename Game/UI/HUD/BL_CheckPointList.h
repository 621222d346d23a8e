// The local player's check-point list on the right of the screen while its
// panel is open: the points by their Alt keys, the one he would send his
// selection to on a bar, and a minimap marker on each newly offered point.
#pragma once

class BLPlayer;

namespace BLCheckPointList {

// Drawn after the post passes; the offered point follows what may be used.
void Draw(BLPlayer& player);

} // namespace BLCheckPointList
