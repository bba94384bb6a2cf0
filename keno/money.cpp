/*
 * Rolls for at most one random money event per call, shows its message, then changes the balance
 * and redraws it.
 */
#include "keno/money.h"

#include <cstdint>
#include <string>

#include "game/state.h"
#include "game/text.h"
#include "keno/board.h"
#include "keno/random.h"
#include "platform/numbers.h"

void BonusEvent() {
    if (RandomDraw(3) != 1) return;
    std::string first, second;
    int32_t amount;
    // Each draw is taken only when its money condition holds.
    if (Game.CurrentMoney < 100 && RandomDraw(4) == 1) {
        // The draw is used directly as an index, so it must stay within 0 to 3.
        static const int32_t kFound[4] = {20, 50, 100, 500};
        amount = kFound[RandomDraw(4)];
        first = "This is your lucky day!";
        second = "You found $" + NumberText(amount) + "!!";
    } else if (Game.CurrentMoney > 5000 && RandomDraw(7) == 1) {
        amount = -1000;
        first = "Bummer dude!  Someone";
        second = "stole $1000 from you!";
    } else if (Game.CurrentMoney < 1000 && RandomDraw(8) == 1) {
        // A balance under 100 can also get here when its own draw fails, so $50 has two chances.
        amount = 500;
        first = "You pickpocketed";
        second = "someone and got $500!!";
    } else {
        return;
    }
    ShowEventMessage(first, second);
    Game.CurrentMoney = AddDollars(Game.CurrentMoney, amount);
    ShowMoney();
}
