/*
 * Splits the flag variable at spaces and looks for the exact entry, so flags already set are kept
 * and a second call adds nothing.
 */
#include "app/WebEngineSandbox.h"

#include <QByteArray>
#include <QList>

QString StartWebEngineWithoutSandboxAsRoot(bool root) {
    const char* const name = "QTWEBENGINE_CHROMIUM_FLAGS";
    const QByteArray flags = qgetenv(name);
    if (!root || flags.split(' ').contains("--no-sandbox"))
        return QString();
    qputenv(name, (flags + " --no-sandbox").trimmed());
    return QStringLiteral("root で実行しています: 地域コードのダイアログのウェブエンジンは、"
                          "root では動かないサンドボックスなし (--no-sandbox) で起動します");
}
