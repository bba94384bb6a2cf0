// The caller's record: the one record buffer of the player file, and the
// number of the record it was read from or goes back to.
#pragma once
#include <cstdint>

#include "players/record.h"

struct PlayerState {
    PlayerRecord Record;
    int32_t RecordNumber = 0;  // 32 bits: a busy board passes 32767 callers
    // Money as the visit last read or saved it: CurrentMoney minus this is
    // what the caller has won or lost since.
    int32_t SavedMoney = 0;
};

extern PlayerState Player;

// Back to the initial values (tests).
void PlayerReset();
