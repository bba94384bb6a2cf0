// The random money events of spot picking.
#pragma once

// A chance of found money, a theft or a pickpocket, tried before every key
// read while picking.
void BonusEvent();
