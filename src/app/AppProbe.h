#pragma once

class QuorvelApp;

// What a program built on the app adds to it once it is made, before its window is shown. The shipped app
// adds nothing (AppProbeNone.cpp); the smoke run's program and the bench build's app link the bench's probe
// in its place, which drives and samples the app (bench/). Each program links exactly one definition.
namespace AppProbe {
void attach(QuorvelApp &app);
}
