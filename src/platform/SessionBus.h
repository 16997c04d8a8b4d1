#pragma once

// The desktop's session bus (D-Bus), as Qt connects to it: once per process, the connection then shared by
// everything in it that asks.
//
// Qt's accessibility bridge asks for that connection the first time anything wants to know whether assistive
// technology is listening, which a Qt Quick item does as soon as it is given a size: in the middle of making
// the first screen. Its ask waits for the connection to be made, and where no bus address is set (a bare X
// session) making it means starting a helper to look for a bus, milliseconds of waiting on the first screen's
// path. connectAhead() makes the shared connection on a worker thread instead, beside the rest of the start;
// the bridge's ask then finds it made.
namespace SessionBus {

// Starts making the shared session-bus connection on a worker thread and returns at once. Call it once, right
// after the application object exists. The process ends only after the attempt does (the application waits
// for its worker threads).
void connectAhead();

} // namespace SessionBus
