#pragma once

namespace quorvane {

// Registers every front end the program ships with the engine's dispatcher. Called
// once at start-up, before any comparison runs.
void registerBuiltInFrontEnds();

} // namespace quorvane
