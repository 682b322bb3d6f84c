/*
 * Checks the two ways of finding area and prefecture codes: by the longitude and latitude texts of
 * a position, and by the start of an address. Position rows are parsed into a TCodeList, which is
 * searched directly or through a TCodeIndex, and both must give the same answer. Newly learnt rows
 * are merged into a text file that is later parsed the same way, so the merge has to suit a lookup
 * in which the first matching row wins. Tests that need files write them to a TTestDir of their
 * own.
 */
#include "TestDir.h"
#include "core/AreaCode.h"
#include "core/CodeList.h"
#include "core/Errors.h"
#include "core/TextFile.h"

#include <QtTest>

class TstCodeList : public QObject {
    Q_OBJECT
private slots:
    void defaultListIsCarried();
    void readRows();
    void badRowStopsWithEarlierRowsKept();
    void lookup_data();
    void lookup();
    void indexAgreesOnTheRealLists();
    void learntRows_data();
    void learntRows();
    void learntListConverges();
    void matcher_data();
    void matcher();
    void emptyAddressKeepsCodes();
    void matcherLoadErrors_data();
    void matcherLoadErrors();
    void shippedAddressTable();
};

void TstCodeList::defaultListIsCarried() {
    TCodeList list;
    ReadCodeListLines(SplitLines(DecodeText(DefaultCodeListBytes())), list);
    QCOMPARE(int(list.size()), 1747);
    int32_t a = 0, p = 0;
    QVERIFY(LookupCodeList(list, "139.8393", "34.7396", a, p));
    QCOMPARE(a, -1);
    QCOMPARE(p, 91);
    // Lookup compares positions as text, so the carried rows must all have the same form: four
    // decimals, as in "139.8393" and "34.7396". A row with fewer digits would never match.
    for (const auto& r : list) {
        QCOMPARE(r->SLon.size(), 8);
        QCOMPARE(r->SLat.size(), 7);
    }
}

void TstCodeList::readRows() {
    TCodeList list;
    // Six lines give four rows: the empty and the blank line add nothing, outer spaces are
    // trimmed, a row without a position is still kept, and a fifth field is ignored.
    ReadCodeListLines({"-1,91,139.9183,34.5956", "", "   ", " 5,1,139.1000,35.1000 ", "7,2",
                       "8,3,139.2,35.2,extra"},
                      list);
    QCOMPARE(int(list.size()), 4);
    QCOMPARE(list[0]->AreaCode, -1);
    QCOMPARE(list[1]->AreaCode, 5);
    QCOMPARE(list[1]->SLon, QString("139.1000"));
    QCOMPARE(list[2]->SLon, QString());
    QCOMPARE(list[2]->SLat, QString());
    QCOMPARE(list[3]->SLat, QString("35.2"));
}

void TstCodeList::badRowStopsWithEarlierRowsKept() {
    TCodeList list;
    try {
        ReadCodeListLines({"1,1,139.1000,35.1000", "abc,1,139.1234,35.1234", "2,2,1,1"}, list);
        QFAIL("should fail");
    } catch (const EVarnelo& e) {
        // The line number in the message counts from 1, so the bad second line is reported as 2.
        QCOMPARE(e.Message(), QString("2 行目: 'abc' is not a valid integer value"));
    }
    // Rows go into the list as they are parsed: the first stays, and the valid third line is never
    // reached.
    QCOMPARE(int(list.size()), 1);
}

void TstCodeList::lookup_data() {
    QTest::addColumn<QString>("lon");
    QTest::addColumn<QString>("lat");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("area");
    QTest::newRow("first of two wins") << "139.1234"
                                       << "35.1234" << true << 100;
    // A row whose codes are 0 still counts as found, so a caller must look at the return value and
    // the code separately.
    QTest::newRow("learnt zero row") << "139.5000"
                                     << "35.5000" << true << 0;
    // "139.918" equals "139.9180" as a number but not as text, so the lookup misses.
    QTest::newRow("fewer decimals never match") << "139.918"
                                                << "34.5956" << false << 77;
    QTest::newRow("absent") << "140.0000"
                            << "35.0000" << false << 77;
}

void TstCodeList::lookup() {
    QFETCH(QString, lon);
    QFETCH(QString, lat);
    QFETCH(bool, found);
    QFETCH(int, area);
    TCodeList list;
    ReadCodeListLines({"100,10,139.1234,35.1234", "200,20,139.1234,35.1234", "0,0,139.5000,35.5000",
                       "300,30,139.9180,34.5956"},
                      list);
    // 77 occurs in no row. On a miss both outputs must keep it, which shows that a failed lookup
    // leaves the caller's values alone.
    int32_t a = 77, p = 77;
    QCOMPARE(LookupCodeList(list, lon, lat, a, p), found);
    QCOMPARE(a, area);
    // The index of a whole import gives the same answer.
    int32_t ia = 77, ip = 77;
    QCOMPARE(TCodeIndex(list).Lookup(lon, lat, ia, ip), found);
    QCOMPARE(ia, area);
    QCOMPARE(ip, p);
}

void TstCodeList::indexAgreesOnTheRealLists() {
    // Default list plus a learnt list that repeats some of its positions with other codes.
    TCodeList list;
    ReadCodeListLines(SplitLines(DecodeText(DefaultCodeListBytes())), list);
    const qsizetype defaults = qsizetype(list.size());
    QStringList learnt;
    // Every seventh default position is repeated with code 999 behind the original. An index that
    // let later duplicates overwrite earlier ones would return 999 and be caught.
    for (qsizetype i = 0; i < defaults; i += 7)
        learnt << QStringLiteral("999,99,%1,%2").arg(list[size_t(i)]->SLon, list[size_t(i)]->SLat);
    learnt << "5,5,130.0000,30.0000"
           << "6,6,130.0000,30.0000";
    ReadCodeListLines(learnt, list);
    const TCodeIndex index(list);
    for (const auto& r : list) {
        // The markers differ from the codes expected, and both lookups start from the same ones,
        // so an output left unwritten can't pass for an answer.
        int32_t a1 = -7, p1 = -7, a2 = -7, p2 = -7;
        QVERIFY(LookupCodeList(list, r->SLon, r->SLat, a1, p1));
        QVERIFY(index.Lookup(r->SLon, r->SLat, a2, p2));
        QCOMPARE(a2, a1);
        QCOMPARE(p2, p1);
        // Looking up a repeated row must give the codes of the first row at its position: the
        // default code instead of 999, and 5 instead of 6.
        QVERIFY(a2 != 999 && a2 != 6);
    }
}

void TstCodeList::matcher_data() {
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("pref");
    // Once a row has matched, rows that share less end the scan. AB shares two characters with
    // ABCD, AC one and X none, so ABC is never reached although it shares three. Rows with a
    // common start must therefore stand together in the table.
    QTest::newRow("scan ends early")
        << QByteArray("AB,1,1\r\nAC,2,2\r\nX,3,3\r\nABC,4,4\r\n") << "ABCD" << 1 << 1;
    QTest::newRow("no common start") << QByteArray("AB,1,1\r\nAC,2,2\r\n") << "Z" << 0 << 0;
    // Both rows share "AB" with the address. A later row has to share more to replace the match,
    // so the first one stays.
    QTest::newRow("earlier of equal rows")
        << QByteArray("AB1,1,1\r\nAB2,2,2\r\n") << "ABC" << 1 << 1;
    // The row need not match in full: "ABX" and "ABC" share two characters, and that is enough.
    QTest::newRow("partial row counts") << QByteArray("ABX,5,6\r\n") << "ABC" << 5 << 6;
    // The early end applies only after a first match. Q is passed over, AB matches with two
    // characters, and ABC then improves on it with three.
    QTest::newRow("passes rows until a match")
        << QByteArray("Q,9,9\r\nAB,1,1\r\nABC,4,4\r\n") << "ABCD" << 4 << 4;
    QTest::newRow("blank lines skipped") << QByteArray("\r\n  \r\nAB,1,1\r\n") << "AB" << 1 << 1;
    QTest::newRow("empty table") << QByteArray() << "AB" << 0 << 0;
    // The first name shares six characters with the address and the second all eight of its own,
    // so 101 replaces 100. The table is decoded from Shift_JIS before the comparison.
    QTest::newRow("shift_jis names")
        << Sjis("北海道札幌市中央区,100,10\r\n北海道札幌市北区,101,10\r\n")
        << QString("北海道札幌市北区北八条西") << 101 << 10;
}

void TstCodeList::matcher() {
    QFETCH(QByteArray, table);
    QFETCH(QString, address);
    QFETCH(int, area);
    QFETCH(int, pref);
    TTestDir dir;
    dir.Write("AddressToAreaCode.txt", table);
    TAreaCode m(dir.File("AddressToAreaCode.txt"));
    QVERIFY2(m.LoadError().isEmpty(), qPrintable(m.LoadError()));
    QString error;
    // The call returns true with no error text even when no row matches; that case shows only as
    // codes of 0.
    QVERIFY(m.setAddress(address, &error));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(m.AreaCode(), area);
    QCOMPARE(m.PrefCode(), pref);
}

void TstCodeList::emptyAddressKeepsCodes() {
    TTestDir dir;
    dir.Write("a.txt", "AB,1,2\r\n");
    TAreaCode m(dir.File("a.txt"));
    m.setAddress("");
    QCOMPARE(m.AreaCode(), 0);
    m.setAddress("ABC");
    QCOMPARE(m.AreaCode(), 1);
    // An address of nothing but white space is treated like an empty one: the codes of the last
    // address stay.
    m.setAddress("  \t");
    QCOMPARE(m.AreaCode(), 1);
    QCOMPARE(m.PrefCode(), 2);
    // A real address without a match does reset the codes, unlike a blank one.
    m.setAddress("Q");
    QCOMPARE(m.AreaCode(), 0);
}

void TstCodeList::matcherLoadErrors_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << false << QByteArray() << 0
                             << "TAreaCode.Create: ファイル \"{file}\" を開けません。";
    // Rows ahead of the bad one stay loaded and the valid row after it is not read, so the count
    // is 1 instead of 2.
    QTest::newRow("bad code") << true << QByteArray("AB,1,1\r\nAC,x,2\r\nAD,3,3\r\n") << 1
                              << "TAreaCode.Create: 'x' is not a valid integer value";
}

void TstCodeList::matcherLoadErrors() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, table);
    QFETCH(int, rows);
    QFETCH(QString, message);
    TTestDir dir;
    if (exists)
        dir.Write("a.txt", table);
    // The constructor doesn't throw on a missing file or a bad row; the failure is kept and has to
    // be asked for through LoadError().
    TAreaCode m(dir.File("a.txt"));
    QCOMPARE(m.RowCount(), rows);
    // The test directory is known only at run time, so the data row carries a placeholder for the
    // path.
    message.replace(QStringLiteral("{file}"), dir.File("a.txt"));
    QVERIFY2(m.LoadError().startsWith(message), qPrintable(m.LoadError()));
    // After a load error the matcher can still be used: it answers from the rows it has, or with 0
    // if there are none.
    m.setAddress("AB");
    QCOMPARE(m.AreaCode(), rows ? 1 : 0);
}

void TstCodeList::shippedAddressTable() {
    // The macro must expand to a string literal, because it is joined with the path at compile
    // time.
    TAreaCode m(QStringLiteral(VARNELO_SOURCE_DIR "/data/AddressToAreaCode.txt"));
    QVERIFY2(m.LoadError().isEmpty(), qPrintable(m.LoadError()));
    QVERIFY(m.RowCount() > 1800);
    m.setAddress("東京都千代田区丸の内一丁目");
    QCOMPARE(m.AreaCode(), 350);
    QCOMPARE(m.PrefCode(), 35);
    // A municipality that two areas share is matched by town.
    m.setAddress("長崎県佐世保市宇久町平");
    QCOMPARE(m.AreaCode(), 737);
}

void TstCodeList::learntRows_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("rows"); // area,pref,lon,lat
    QTest::addColumn<QStringList>("result");
    const QString x = "139.1234,35.1234", y = "140.5000,36.5000";
    QTest::newRow("new position appended")
        << QStringList{"461,46," + y} << QStringList{"350,35," + x}
        << QStringList{"461,46," + y, "350,35," + x};
    // An area code of 0 means there is nothing to learn, even though the prefecture code is 46.
    QTest::newRow("no code, not learnt")
        << QStringList{"461,46," + y} << QStringList{"0,46," + x} << QStringList{"461,46," + y};
    QTest::newRow("a row without a code is replaced in place")
        << QStringList{"0,0," + x, "461,46," + y} << QStringList{"350,35," + x}
        << QStringList{"350,35," + x, "461,46," + y};
    // The first row of the position takes the new codes and the later ones are removed, including
    // one that already had code 7. Outer spaces don't hide a match.
    QTest::newRow("further rows of the position go")
        << QStringList{"0,0," + x, "461,46," + y, "0,0," + x, " 7,7," + x + " "}
        << QStringList{"350,35," + x} << QStringList{"350,35," + x, "461,46," + y};
    QTest::newRow("a code -1 is a code")
        << QStringList{} << QStringList{"-1,91," + x} << QStringList{"-1,91," + x};
    // Compared as texts, as the lookup does.
    QTest::newRow("other texts, other position")
        << QStringList{"0,0,139.123,35.1234"} << QStringList{"350,35," + x}
        << QStringList{"0,0,139.123,35.1234", "350,35," + x};
    QTest::newRow("blank and short lines kept")
        << QStringList{"", "1,2"} << QStringList{"350,35," + x}
        << QStringList{"", "1,2", "350,35," + x};
    // The second row replaces the one just added, so within one run the last code for a position
    // wins, while a lookup takes the first row.
    QTest::newRow("two rows of one run")
        << QStringList{} << QStringList{"350,35," + x, "351,35," + x} << QStringList{"351,35," + x};
}

void TstCodeList::learntRows() {
    QFETCH(QStringList, lines);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, result);
    std::vector<TCodeRec> recs;
    for (const QString& r : rows) {
        const QStringList f = r.split(',');
        // The row text has the codes first, but TCodeRec takes the position first, hence the
        // changed order of fields.
        recs.push_back({f[2], f[3], f[0].toInt(), f[1].toInt()});
    }
    // The lines are changed in place, so they hold the merged list afterwards.
    MergeLearntRows(lines, recs);
    QCOMPARE(lines, result);
}

void TstCodeList::learntListConverges() {
    // A lookup failed once and left a row without a code (as runs before did); then one
    // succeeds: the file keeps one good row, and the list read from it gives the code.
    TTestDir dir;
    const QString file = dir.Path() + "/NewCodeList.dat";
    dir.Write("NewCodeList.dat", "0,0,139.1234,35.1234\r\n461,46,136.1151,34.7677\r\n");
    // A failed lookup brings codes of 0, which must leave the file the same byte for byte.
    UpdateLearntCodeList(file, {{"139.1234", "35.1234", 0, 0}});
    QCOMPARE(dir.Read("NewCodeList.dat"),
             QByteArray("0,0,139.1234,35.1234\r\n461,46,136.1151,34.7677\r\n"));
    // The same update runs twice to show that repeating it changes nothing: the second call finds
    // the position and adds no second row.
    UpdateLearntCodeList(file, {{"139.1234", "35.1234", 350, 35}});
    UpdateLearntCodeList(file, {{"139.1234", "35.1234", 350, 35}});
    QCOMPARE(dir.Read("NewCodeList.dat"),
             QByteArray("350,35,139.1234,35.1234\r\n461,46,136.1151,34.7677\r\n"));
    // Reading the file back closes the circle. Had the old row stayed in front of the new one, the
    // lookup would stop there and give 0 instead of 350.
    TCodeList list;
    ReadCodeListLines(ReadTextFile(file), list);
    int32_t area = 0, pref = 0;
    QVERIFY(LookupCodeList(list, "139.1234", "35.1234", area, pref));
    QCOMPARE(area, 350);
    QCOMPARE(pref, 35);
    // Nothing to learn and no file: no file is made.
    const QString none = dir.Path() + "/none.dat";
    UpdateLearntCodeList(none, {});
    QVERIFY(!IsFile(none));
}

QTEST_APPLESS_MAIN(TstCodeList)
#include "tst_codelist.moc"
