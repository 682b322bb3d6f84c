/*
 * Pins down how INI text is parsed and looked up, without touching a file. Each data row parses a
 * small text with TIniFile::Parse and reads one key, passing a marker as the default, so that a
 * missing key can be told from one with an empty value. The rows fix what happens with blanks,
 * quotes, comments, repeats and line ends; section lookup by name has a slot of its own.
 */
#include "core/IniFile.h"

#include <QtTest>

class TstIniFile : public QObject {
    Q_OBJECT

private slots:
    void iniRules_data();
    void iniRules();
    void hasSection();
};

void TstIniFile::iniRules_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // Must be the same text as the default that iniRules() passes to Read(), as a row expecting it
    // means "not found".
    const QString absent = QStringLiteral("<absent>");
    QTest::newRow("plain") << "[A]\nK=v"
                           << "A"
                           << "K"
                           << "v";
    QTest::newRow("blanks around key and value") << "[A]\n  K \t=  v w  \t"
                                                 << "A"
                                                 << "K"
                                                 << "v w";
    // Blanks outside the quotes go first, then the outer pair of quotes. What stood inside is kept
    // as it is, so the inner quotes and the two blanks at the end survive.
    QTest::newRow("one pair of quotes goes") << "[A]\nK=  \"a \"b\"  \"  "
                                             << "A"
                                             << "K"
                                             << "a \"b\"  ";
    // Unquoting is done once, not repeated until no pair is left.
    QTest::newRow("two pairs, one goes") << "[A]\nK=\"\"v\"\""
                                         << "A"
                                         << "K"
                                         << "\"v\"";
    QTest::newRow("quote on one side stays") << "[A]\nK=\"v"
                                             << "A"
                                             << "K"
                                             << "\"v";
    // A single character cannot be both the opening and the closing quote, so the value is not
    // emptied.
    QTest::newRow("a lone quote stays") << "[A]\nK=\""
                                        << "A"
                                        << "K"
                                        << "\"";
    QTest::newRow("empty quotes") << "[A]\nK=\"\""
                                  << "A"
                                  << "K"
                                  << "";
    // Indentation does not make a line a continuation of the value above it.
    QTest::newRow("indented line is a plain line") << "[A]\nX=1\n    K=v"
                                                   << "A"
                                                   << "K"
                                                   << "v";
    // The key exists, so the caller gets an empty string and not its default.
    QTest::newRow("empty value is no default") << "[A]\nK="
                                               << "A"
                                               << "K"
                                               << "";
    QTest::newRow("missing key") << "[A]\nX=1"
                                 << "A"
                                 << "K" << absent;
    QTest::newRow("missing section") << "[B]\nK=v"
                                     << "A"
                                     << "K" << absent;
    // "K" and "k" are the same key, and the earlier line wins.
    QTest::newRow("first of a repeated key") << "[A]\nK=first\nk=second"
                                             << "A"
                                             << "K"
                                             << "first";
    // [A] and [a] count as one section, so a search must go on past [B] into the second part when
    // the first lacks the key.
    QTest::newRow("section given twice") << "[A]\nX=1\n[B]\nK=b\n[a]\nK=from the second part\nX=2"
                                         << "A"
                                         << "K"
                                         << "from the second part";
    // The earlier line wins across the parts too: X stays 1.
    QTest::newRow("repeat in the second part") << "[A]\nX=1\n[B]\n[A]\nX=2"
                                               << "A"
                                               << "X"
                                               << "1";
    QTest::newRow("comment line") << "[A]\n;K=commented\nK=v"
                                  << "A"
                                  << "K"
                                  << "v";
    QTest::newRow("indented comment") << "[A]\n   ;K=commented"
                                      << "A"
                                      << "K" << absent;
    // A semicolon starts a comment at the front of a line, not within a value.
    QTest::newRow("semicolon inside a value") << "[A]\nK=a ; b"
                                              << "A"
                                              << "K"
                                              << "a ; b";
    // Such a key belongs to no section and must not slip into the one that follows.
    QTest::newRow("key before any section") << "K=v\n[A]"
                                            << "A"
                                            << "K" << absent;
    // The bare K is passed over; it neither counts as an empty value nor hides the real line after
    // it.
    QTest::newRow("line without =") << "[A]\nK\nK=v"
                                    << "A"
                                    << "K"
                                    << "v";
    QTest::newRow("blanks inside brackets") << "[ A ]\nK=v"
                                            << "A"
                                            << "K"
                                            << "v";
    // A lone CR ends a line, with no LF needed.
    QTest::newRow("CR line ends") << "[A]\rX=1\rK=v\r"
                                  << "A"
                                  << "K"
                                  << "v";
    // The line is cut at its first "=", so the one at the end stays in the value, and 501
    // characters come back in full.
    QTest::newRow("long line") << "[A]\nK=" + QString(500, u'x') + "="
                               << "A"
                               << "K" << QString(500, u'x') + "=";
}

void TstIniFile::iniRules() {
    QFETCH(QString, text);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const TIniFile ini = TIniFile::Parse(text);
    QCOMPARE(ini.Read(section, key, QStringLiteral("<absent>")), expected);
}

// A section counts as present even with no keys in it, and names match without regard to case or
// to blanks inside the brackets. The K=v in front of the first header does not make a section with
// an empty name.
void TstIniFile::hasSection() {
    const TIniFile ini =
        TIniFile::Parse(QStringLiteral("K=v\n[Empty]\n[ Spaced ]\n[Site_1]\nX=1\n"));
    QVERIFY(ini.HasSection(QStringLiteral("empty")));
    QVERIFY(ini.HasSection(QStringLiteral("SPACED")));
    QVERIFY(ini.HasSection(QStringLiteral("site_1")));
    QVERIFY(!ini.HasSection(QStringLiteral("Site_2")));
    QVERIFY(!ini.HasSection(QString()));
}

QTEST_GUILESS_MAIN(TstIniFile)
#include "tst_inifile.moc"
