#include "app/WebEngineSandbox.h"

#include <QByteArray>
#include <QList>

QString StartWebEngineWithoutSandboxAsRoot(bool root) {
    const char* const name = "QTWEBENGINE_CHROMIUM_FLAGS";
    const QByteArray flags = qgetenv(name);
    if (!root || flags.split(' ').contains("--no-sandbox"))
        return QString();
    qputenv(name, (flags + " --no-sandbox").trimmed());
    return QStringLiteral("running as root: the web engine of the area-code dialog starts "
                          "without its sandbox (--no-sandbox), which does not run as root");
}
