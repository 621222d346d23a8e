// The game's messages are written into the network library's bit stream.
#pragma once

#include "Net/BitStream.h"
