#pragma once

namespace serial {

// Waits at least this many milliseconds on a monotonic clock while the window goes on handling
// events (clicks, timer ticks, receive events run inside the wait). 0 or less handles events once.
void PauseMs(int milliseconds);

} // namespace serial
