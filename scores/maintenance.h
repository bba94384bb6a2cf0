// The daily refill and the monthly roll-over.
#pragma once

void RunMaintenance();
