#include "Errors.h"
#include "TestDir.h"
#include "TextFile.h"

#include <QDir>
#include <QtTest>

class TstTextFile : public QObject {
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void cp932RoundTrip();
    void unmappableCharacterFails();
    void writeEndsEveryLineWithCrLf();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void missingFileFails();
};

void TstTextFile::decode_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    const QString jp = QStringLiteral("東京都,～－");
    QTest::newRow("sjis crlf") << (Sjis(jp) + "\r\nb\r\n") << QStringList{jp, "b"};
    QTest::newRow("bare cr") << QByteArray("a\rb\rc") << QStringList{"a", "b", "c"};
    QTest::newRow("bare lf, no last break") << QByteArray("a\nb") << QStringList{"a", "b"};
    QTest::newRow("mixed") << QByteArray("a\r\n\nb\r") << QStringList{"a", "", "b"};
    QTest::newRow("empty") << QByteArray() << QStringList{};
    QTest::newRow("one break") << QByteArray("\r\n") << QStringList{""};
    QTest::newRow("utf8 bom") << (QByteArray("\xEF\xBB\xBF") + jp.toUtf8() + "\n")
                              << QStringList{jp};
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    for (QChar c : jp + "\r\nx") {
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    QTest::newRow("utf16 le bom") << le << QStringList{jp, "x"};
    QTest::newRow("utf16 be bom") << be << QStringList{jp, "x"};
}

void TstTextFile::decode() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(SplitLines(DecodeText(bytes)), lines);
}

void TstTextFile::cp932RoundTrip() {
    // Microsoft's table: 0x8160 is FULLWIDTH TILDE, 0x817C FULLWIDTH HYPHEN-MINUS.
    const QByteArray bytes("\x81\x60\x81\x7C\x92\xB9\x8A\x43\x89\x47\x8A\x43");
    const QString text = QStringLiteral("\uFF5E\uFF0D鳥海烏海");
    QCOMPARE(DecodeCp932(bytes), text);
    QCOMPARE(EncodeCp932(text), bytes);
    // NEC and IBM extensions of the code page.
    const QString ext = QStringLiteral("①髙﨑");
    QCOMPARE(DecodeCp932(EncodeCp932(ext)), ext);
}

void TstTextFile::unmappableCharacterFails() {
    try {
        EncodeCp932(QStringLiteral("ab\u00E9"));
        QFAIL("should fail");
    } catch (const EVarnelo& e) {
        QVERIFY2(e.Message().contains("U+00e9"), qPrintable(e.Message()));
    }
}

void TstTextFile::writeEndsEveryLineWithCrLf() {
    TTestDir dir;
    WriteTextFile(dir.File("a.txt"), {"東京都", "", "x"});
    QCOMPARE(dir.Read("a.txt"), Sjis("東京都") + "\r\n\r\nx\r\n");
    QCOMPARE(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});
}

void TstTextFile::failedWriteKeepsOldFile_data() {
    QTest::addColumn<int>("stage");
    QTest::newRow("write") << int(TextFileFaults::Stage::Write);
    QTest::newRow("rename") << int(TextFileFaults::Stage::Rename);
}

void TstTextFile::failedWriteKeepsOldFile() {
    QFETCH(int, stage);
    TTestDir dir;
    const QByteArray old("old table\r\n\x81\x60\r\n");
    dir.Write("Kansokuten.dat", old);
    TextFileFaults::Inject = [&](TextFileFaults::Stage s, const QString&) {
        return int(s) == stage;
    };
    bool failed = false;
    try {
        WriteTextFile(dir.File("Kansokuten.dat"), {"new"});
    } catch (const EVarnelo& e) {
        failed = e.Message().startsWith("Cannot create file");
    }
    TextFileFaults::Inject = nullptr;
    QVERIFY(failed);
    QCOMPARE(dir.Read("Kansokuten.dat"), old);
    // No temporary file is left behind.
    QCOMPARE(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Kansokuten.dat"});
}

void TstTextFile::missingFileFails() {
    TTestDir dir;
    QVERIFY_THROWS_EXCEPTION(EVarnelo, ReadTextFile(dir.File("none.txt")));
}

QTEST_APPLESS_MAIN(TstTextFile)
#include "tst_textfile.moc"
