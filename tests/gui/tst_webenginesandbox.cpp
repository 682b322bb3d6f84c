// The web engine's sandbox as root: started without it, and said once.

#include "app/WebEngineSandbox.h"

#include <QtTest>

// Runs StartWebEngineWithoutSandboxAsRoot over a table of root states and starting flags, and
// checks both the environment variable it leaves and the note it returns. Each row sets the
// variable, calls twice, then restores the process's own value before anything is compared. The
// second call must change nothing and return an empty note.
class TstWebEngineSandbox : public QObject {
    Q_OBJECT
private slots:
    void asRoot_data();
    void asRoot();
};

void TstWebEngineSandbox::asRoot_data() {
    QTest::addColumn<bool>("root");
    QTest::addColumn<QByteArray>("flags"); // "-" for none set
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("said");
    QTest::newRow("root, no flags")
        << true << QByteArray("-") << QByteArray("--no-sandbox") << true;
    QTest::newRow("root, other flags kept")
        << true << QByteArray("--disable-gpu") << QByteArray("--disable-gpu --no-sandbox") << true;
    QTest::newRow("root, already without") << true << QByteArray("--no-sandbox --disable-gpu")
                                           << QByteArray("--no-sandbox --disable-gpu") << false;
    // The flag has to match as a whole word: a substring search would find --no-sandbox inside
    // --no-sandboxing and add nothing.
    QTest::newRow("root, a flag that only begins so")
        << true << QByteArray("--no-sandboxing") << QByteArray("--no-sandboxing --no-sandbox")
        << true;
    QTest::newRow("not root") << false << QByteArray("--disable-gpu") << QByteArray("--disable-gpu")
                              << false;
    QTest::newRow("not root, no flags") << false << QByteArray("-") << QByteArray("-") << false;
}

void TstWebEngineSandbox::asRoot() {
    QFETCH(bool, root);
    QFETCH(QByteArray, flags);
    QFETCH(QByteArray, after);
    QFETCH(bool, said);
    const char* const name = "QTWEBENGINE_CHROMIUM_FLAGS";
    const QByteArray saved = qgetenv(name);
    // qgetenv gives an empty array for both an unset and an empty variable, so this must be asked
    // separately to restore the right one.
    const bool wasSet = qEnvironmentVariableIsSet(name);
    if (flags == "-")
        qunsetenv(name);
    else
        qputenv(name, flags);
    const QString note = StartWebEngineWithoutSandboxAsRoot(root);
    const QByteArray now = qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray("-");
    // A second call, as a second start of the engine would be, says nothing more.
    const QString again = StartWebEngineWithoutSandboxAsRoot(root);
    const QByteArray twice = qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray("-");
    // Restored before the checks, because a failing QCOMPARE returns at once and would leave this
    // row's flags set for the next.
    if (wasSet)
        qputenv(name, saved);
    else
        qunsetenv(name);
    QCOMPARE(now, after);
    QCOMPARE(twice, after);
    QCOMPARE(!note.isEmpty(), said);
    QVERIFY(again.isEmpty());
    if (said)
        QVERIFY2(note.contains("root") && note.contains("--no-sandbox"), qPrintable(note));
}

QTEST_APPLESS_MAIN(TstWebEngineSandbox)
#include "tst_webenginesandbox.moc"
