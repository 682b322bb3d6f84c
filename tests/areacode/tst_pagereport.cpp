/*
 * Checks three text helpers against tables: ParsePageReport, which sorts a tagged string into a
 * kind with its coordinates, address or words, ReplaceAll and IsPlainDecimal. Qt Test runs each
 * check once per row made by the slot of the same name plus _data. The column names and types must
 * therefore agree between addColumn and QFETCH, and a row must stream its values in column order.
 */
#include "areacode/PageReport.h"

#include <QtTest>

class TstPageReport : public QObject {
    Q_OBJECT
private slots:
    void reports_data();
    void reports();
    void statusReports_data();
    void statusReports();
    void replaceAll_data();
    void replaceAll();
    void plainDecimal_data();
    void plainDecimal();
};

void TstPageReport::reports_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("lon");
    QTest::addColumn<QString>("lat");
    QTest::addColumn<QString>("address");
    // Held as int, like the column, so that the enum needs no registration as a metatype; the
    // check casts Kind the same way.
    const int none = TPageReport::prNone, pos = TPageReport::prPosition,
              addr = TPageReport::prAddress;
    QTest::newRow("position") << "p:139.7000,35.7000" << pos << "139.7000"
                              << "35.7000"
                              << "";
    // Without a comma the whole rest, trimmed, is the latitude, and the longitude stays empty.
    QTest::newRow("position without comma") << "p: 35.7000 " << pos << ""
                                            << "35.7000"
                                            << "";
    QTest::newRow("two characters") << "p:" << none << ""
                                    << ""
                                    << "";
    QTest::newRow("empty") << "" << none << ""
                           << ""
                           << "";
    QTest::newRow("country and postal code")
        << "a:日本, 〒100-0001 東京都千代田区千代田1−1" << addr << ""
        << ""
        << "東京都千代田区千代田1−1";
    QTest::newRow("any other tag") << "xx 東京都港区 " << addr << ""
                                   << ""
                                   << "東京都港区";
    // No blank ends the postal code here, so the cut must stop after its last digit.
    QTest::newRow("postal code only") << "a:〒100-0001東京都" << addr << ""
                                      << ""
                                      << "東京都";
    // Tags are case-sensitive: "P:" is no position, so "1,2" is not split at its comma.
    QTest::newRow("upper-case P is an address") << "P:1,2" << addr << ""
                                                << ""
                                                << "1,2";
}

void TstPageReport::reports() {
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QString, lon);
    QFETCH(QString, lat);
    QFETCH(QString, address);
    const TPageReport r = ParsePageReport(text);
    // Every row compares all four fields, so those its kind does not use must stay empty.
    QCOMPARE(int(r.Kind), kind);
    QCOMPARE(r.Lon, lon);
    QCOMPARE(r.Lat, lat);
    QCOMPARE(r.Address, address);
}

void TstPageReport::statusReports_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("words");
    QTest::newRow("ready") << "r:http://127.0.0.1:8080/geocoder" << int(TPageReport::prReady)
                           << "http://127.0.0.1:8080/geocoder";
    QTest::newRow("not found") << "n: この位置の住所はありません " << int(TPageReport::prNotFound)
                               << "この位置の住所はありません";
    QTest::newRow("failed") << "e:HTTP 500" << int(TPageReport::prFailed) << "HTTP 500";
    // Kept as they stand: no country or postal code is cut from words.
    QTest::newRow("failed, words kept")
        << "e:日本, 〒100-0001 x" << int(TPageReport::prFailed) << "日本, 〒100-0001 x";
    QTest::newRow("upper-case E is an address")
        << "E:HTTP 500" << int(TPageReport::prAddress) << "";
    // With no words after it, the tag gives prNone and not prFailed.
    QTest::newRow("tag alone") << "e:" << int(TPageReport::prNone) << "";
}

void TstPageReport::statusReports() {
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QString, words);
    const TPageReport r = ParsePageReport(text);
    QCOMPARE(int(r.Kind), kind);
    QCOMPARE(r.Text, words);
    // An address report has its text in Address, so that kind is exempt; the others must leave it
    // empty.
    if (kind != TPageReport::prAddress)
        QCOMPARE(r.Address, QString());
}

void TstPageReport::replaceAll_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("with");
    QTest::addColumn<QString>("result");
    QTest::newRow("minus signs") << "1−2−3"
                                 << "−"
                                 << "－"
                                 << "1－2－3";
    // Each source "a" becomes "aa", four letters in all; scanning the inserted text again would
    // find "a" without end.
    QTest::newRow("inserted text is not scanned") << "aa"
                                                  << "a"
                                                  << "aa"
                                                  << "aaaa";
    // Matches do not overlap: the first two letters become "b" and the third stays, so "ba" and
    // not "ab".
    QTest::newRow("left to right") << "aaa"
                                   << "aa"
                                   << "b"
                                   << "ba";
    QTest::newRow("nothing found") << "abc"
                                   << "x"
                                   << "y"
                                   << "abc";
}

void TstPageReport::replaceAll() {
    QFETCH(QString, source);
    QFETCH(QString, find);
    QFETCH(QString, with);
    QFETCH(QString, result);
    QCOMPARE(ReplaceAll(source, find, with), result);
}

// Accepted is an optional minus and digits, with a point only between digits; the whole string
// must fit, so a number at its start is not enough.
void TstPageReport::plainDecimal_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("plain");
    QTest::newRow("longitude") << "139.7000" << true;
    QTest::newRow("negative") << "-12.5" << true;
    QTest::newRow("integer") << "35" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("point only") << "." << false;
    QTest::newRow("no fraction digits") << "35." << false;
    QTest::newRow("no integer digits") << ".5" << false;
    QTest::newRow("exponent") << "1e3" << false;
    QTest::newRow("script") << "1);alert(1" << false;
    QTest::newRow("blank") << " 35.7" << false;
    // These count as digits in Unicode, so a test by QChar::isDigit would let them through; only
    // ASCII digits pass.
    QTest::newRow("full-width digits") << "３５" << false;
}

void TstPageReport::plainDecimal() {
    QFETCH(QString, text);
    QFETCH(bool, plain);
    QCOMPARE(IsPlainDecimal(text), plain);
}

QTEST_APPLESS_MAIN(TstPageReport)
#include "tst_pagereport.moc"
