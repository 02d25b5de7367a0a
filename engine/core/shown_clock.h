#pragma once
// Time the player could see: seconds on a steady clock that stands still while the game is out of
// sight. In the browser it stops while the page is hidden and does not count a stretch in which
// the page ran nothing at all (frozen, suspended, stopped in a debugger); elsewhere it is the
// steady clock itself. Countdowns a player is meant to watch (a rewarded video) run on it.
namespace rp {

double ShownSeconds();

}  // namespace rp
