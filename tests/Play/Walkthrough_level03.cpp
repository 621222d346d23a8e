// Mission 03 played by a player's input to its victory and to one of its defeats.
#include <gtest/gtest.h>

#include "Walkthrough.h"
