// The running network endpoints as the match sees them. The server
// (Net/BL_NetServer.cpp) and the client (Net/BL_NetClient.cpp) carry these out.
#pragma once

// The local player's side as the running server or client keeps it; the
// fallback when that endpoint does not run.
int BLNetServerSide(int fallback);
int BLNetClientSide(int fallback);
// True while a server runs whose remote peer has joined.
bool BLNetServerHasPeer();
