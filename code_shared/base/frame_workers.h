#pragma once
// Whether each frame waits for the background work asked for before it (the
// light maps' decodes, plan mode's sight cones) rather than taking up only
// what the worker threads have finished by then. Under a fixed step, where a
// test drives the program frame by frame, what a frame shows then follows
// from the frames run alone and not from how fast the machine runs them, as
// the sound mixed a step at a time does; a player's game never waits. Set as
// the program starts (off until then); read on the main thread.
void SetFrameAwaitsWorkers(bool awaits);
bool FrameAwaitsWorkers();
