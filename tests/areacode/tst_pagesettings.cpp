/*
 * Checks two text steps on settings values: WithoutTrailingComment cuts a comment off a value, and
 * PageQuery packs named values into a URL query. The second check reads the query back as a form
 * reader would and expects the value unchanged.
 */
#include "areacode/PageSettings.h"

#include <QtTest>

class TstPageSettings : public QObject {
    Q_OBJECT
private slots:
    void comments_data();
    void comments();
    void queryKeepsEveryCharacter_data();
    void queryKeepsEveryCharacter();
};

void TstPageSettings::comments_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("result");
    QTest::newRow("after blanks") << "https://t/{z}/{x}/{y}.png   ; empty: no map tiles"
                                  << "https://t/{z}/{x}/{y}.png";
    QTest::newRow("after a tab") << "https://g/x\t;note"
                                 << "https://g/x";
    QTest::newRow("only a comment") << "; empty: no map tiles"
                                    << "";
    // A ';' starts a comment only at the start or after a blank or tab; here it follows other
    // characters, so the whole value stays.
    QTest::newRow("inside the value") << "https://g/x;v=1?a=b;c"
                                      << "https://g/x;v=1?a=b;c";
    QTest::newRow("none") << " https://g/x "
                          << "https://g/x";
    QTest::newRow("empty") << ""
                           << "";
}

void TstPageSettings::comments() {
    QFETCH(QString, value);
    QFETCH(QString, result);
    QCOMPARE(WithoutTrailingComment(value), result);
}

void TstPageSettings::queryKeepsEveryCharacter_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("plus") << "https://g/x?key=a+b";
    QTest::newRow("encoded slash") << "https://g/x?p=a%2Fb";
    QTest::newRow("hash") << "https://g/x?a=1#frag";
    QTest::newRow("ampersand and equals") << "https://g/x?a=1&b=2";
    QTest::newRow("blank and non-ASCII") << "https://g/地図 x";
    QTest::newRow("empty") << "";
}

void TstPageSettings::queryKeepsEveryCharacter() {
    QFETCH(QString, value);
    QUrl url(QStringLiteral("file:///tmp/PosToAddress.html"));
    url.setQuery(PageQuery({{"geocoder", value}, {"tiles", "t"}}));
    // Read back as a page reads its query (form encoding: "+" is a blank, "%XX" a byte).
    const QString query = url.toString(QUrl::FullyEncoded).section(u'?', 1);
    // A bare '#' would end the query and a bare '+' would be read as a blank, so both must be
    // percent-encoded.
    QVERIFY2(!query.contains(u'#') && !query.contains(u'+'), qPrintable(query));
    const QStringList pairs = query.split(u'&');
    // An unencoded '&' in the value would split it: "a=1&b=2" would give three pairs.
    QCOMPARE(pairs.size(), 2);
    QCOMPARE(pairs[0].section(u'=', 0, 0), QString("geocoder"));
    // Taking everything after the first '=' keeps any later one in the compared value.
    QCOMPARE(QUrl::fromPercentEncoding(pairs[0].section(u'=', 1).toLatin1()), value);
    QCOMPARE(pairs[1], QString("tiles=t"));
}

QTEST_APPLESS_MAIN(TstPageSettings)
#include "tst_pagesettings.moc"
