#pragma once

#include <QString>

// Chromium, inside Qt WebEngine, will not start its sandbox as root: it stops the whole program
// ("Running as root without --no-sandbox is not supported"), unsaved work and all. As root the
// program starts it without the sandbox by itself, and says so.
//
// When `root` and QTWEBENGINE_CHROMIUM_FLAGS lack --no-sandbox, adds it there and returns the
// note to print once on stderr; otherwise changes nothing and returns an empty text. Call it
// before the application object is made.
QString StartWebEngineWithoutSandboxAsRoot(bool root);
