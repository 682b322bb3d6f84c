/*
 * Checks how Kyoshin.ini becomes a list of monitor sites and how a site's address template becomes
 * the address of one image. MakeKyoshinSiteInfo and StationListBaseURL are run on files written to
 * a test folder; ImageTime and ExpandImageFile are run on fixed times and texts. In use, ImageTime
 * picks the moment and ExpandImageFile puts it into the template, and one test runs the two in
 * that order. The expected times hold only in the time zone that initTestCase sets for the whole
 * process before the other tests.
 */
#include "TestDir.h"
#include "core/Errors.h"
#include "monitor/KyoshinSites.h"

#include <QtTest>

#include <ctime>

namespace {

using TSiteList = std::vector<std::unique_ptr<TKyoshinSpotRec>>;

// Built in the process's local zone, so it depends on the zone set in initTestCase.
QDateTime Local(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

// The sites of a Kyoshin.ini with these bytes.
TSiteList SitesOf(const TTestDir& dir, const QByteArray& ini) {
    dir.Write("Kyoshin.ini", ini);
    TSiteList sites;
    MakeKyoshinSiteInfo(dir.File("Kyoshin.ini"), sites);
    return sites;
}

} // namespace

// Qt Test calls initTestCase once, before the tests. Names ending in _data supply rows for the
// test of the same name.
class TstKyoshinSites : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void expandImageFile_data();
    void expandImageFile();
    void expandAtTheStartOfAMonth();
    void imageTime_data();
    void imageTime();
    void imageTimeIsLocal();

    void missingFileGivesNoSites();
    void sitesUpToTheFirstGap();
    void imageType_data();
    void imageType();
    void namesIgnoreCase();
    void valueIsAllAfterTheFirstEquals();
    void encodings_data();
    void encodings();
    void folderIsNoIniAndSitesAppend();
    void stationListBaseURL_data();
    void stationListBaseURL();
};

// In the short form of the TZ variable the sign counts westward, so JST-9 lies nine hours ahead of
// UTC, the same offset as Asia/Tokyo.
void TstKyoshinSites::initTestCase() {
    // A zone without summer time and away from UTC, so that a missed conversion shows.
#ifdef _WIN32
    // Windows' C runtime, whose local time Qt takes, knows zones only in this form.
    qputenv("TZ", "JST-9");
    // The C runtime keeps its own copy of the zone, so it is told to read the changed variable.
    _tzset();
#else
    // The zone is named here, so the system's time zone data must contain it.
    qputenv("TZ", "Asia/Tokyo");
    tzset();
#endif
}

// Rows give a template, a base address, a time and the finished address. Most use 09:52:42 on 6
// May 2024, whose leading zeros show that month, day and hour are padded to two digits.
void TstKyoshinSites::expandImageFile_data() {
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("expected");
    const QDateTime morning = Local(2024, 5, 6, 9, 52, 42);
    const QString base = QStringLiteral("http://monitor.example");

    QTest::newRow("all placeholders")
        << "(BaseURL)/img/[KyoshinType]/(date)/(datetime).[KyoshinType].gif" << base << morning
        << "http://monitor.example/img/acmap_s/20240506/20240506095242.acmap_s.gif";
    // (datetime) carries the date itself and does not depend on (date) being there.
    QTest::newRow("(datetime) without (date)") << "(BaseURL)/(datetime).png" << base << morning
                                               << "http://monitor.example/20240506095242.png";
    // An afternoon hour, 15, tells the 24-hour clock from the 12-hour one, which would give 03.
    QTest::newRow("24-hour clock")
        << "(datetime)" << base << Local(2024, 12, 31, 15, 4, 6) << "20241231150406";
    QTest::newRow("no placeholder")
        << "http://other.example/map.gif" << base << morning << "http://other.example/map.gif";
    QTest::newRow("empty template") << "" << base << morning << "";
    // An empty base address still replaces the placeholder, and the slash after it stays.
    QTest::newRow("empty base address") << "(BaseURL)/a.gif"
                                        << "" << morning << "/a.gif";

    // Each placeholder needs its exact spelling once; then every spelling goes.
    QTest::newRow("lower-case (baseurl) alone")
        << "(baseurl)/a.gif" << base << morning << "(baseurl)/a.gif";
    QTest::newRow("upper-case (BASEURL) alone")
        << "(BASEURL)/a.gif" << base << morning << "(BASEURL)/a.gif";
    // The exact (BaseURL) is present, so the two other spellings are replaced along with it; in
    // the two rows before, it is missing and the text stays as it was.
    QTest::newRow("(BaseURL) and (BASEURL)")
        << "(BaseURL)/a/(BASEURL)/(baseurl)" << base << morning
        << "http://monitor.example/a/http://monitor.example/http://monitor.example";
    // The check for the exact spelling looks for (BaseURL without the closing bracket, so this
    // unclosed one counts. Only complete placeholders are replaced, hence the first stays and the
    // second goes.
    QTest::newRow("unclosed (BaseURL opens the others")
        << "(BaseURL/(baseurl)" << base << morning << "(BaseURL/http://monitor.example";
    QTest::newRow("[KyoshinType] in any case") << "[KyoshinType]-[KYOSHINTYPE]-[kyoshintype]"
                                               << base << morning << "acmap_s-acmap_s-acmap_s";
    // Without the exact [KyoshinType] the text stays, although the row before shows the same
    // spelling being replaced beside it.
    QTest::newRow("lower-case [kyoshintype] alone")
        << "[kyoshintype]" << base << morning << "[kyoshintype]";
    QTest::newRow("(date) in any case")
        << "(date)(DATE)(Date)" << base << morning << "202405062024050620240506";
    QTest::newRow("upper-case (DATE) alone") << "(DATE)" << base << morning << "(DATE)";
    QTest::newRow("(datetime) in any case")
        << "(datetime)(DATETIME)" << base << morning << "2024050609524220240506095242";
    QTest::newRow("upper-case (DATETIME) alone") << "(DATETIME)" << base << morning << "(DATETIME)";
    // The closing bracket keeps (date) from matching the start of (datetime), so each gets its own
    // text: 20240506, then 20240506095242.
    QTest::newRow("(date) beside (datetime)")
        << "(date)(datetime)" << base << morning << "2024050620240506095242";

    // The base address goes in first, so its own placeholders are expanded as well.
    QTest::newRow("placeholders in the base address")
        << "(BaseURL)/(datetime).gif"
        << "http://monitor.example/[KyoshinType]/(date)" << morning
        << "http://monitor.example/acmap_s/20240506/20240506095242.gif";
    // The inserted address is not searched for (BaseURL) again. The name inside it therefore
    // survives once, where repeated replacing would never end.
    QTest::newRow("base address naming itself") << "(BaseURL)/a.gif"
                                                << "http://monitor.example/(BaseURL)" << morning
                                                << "http://monitor.example/(BaseURL)/a.gif";
    // The template itself has no date placeholder; both come with the base address. The exact
    // (date) among them is what lets (DATE) be replaced too, so that check must follow the
    // insertion of the address.
    QTest::newRow("base address with a lower-case placeholder")
        << "(BaseURL)/a.gif"
        << "http://monitor.example/(date)/(DATE)" << morning
        << "http://monitor.example/20240506/20240506/a.gif";
}

void TstKyoshinSites::expandImageFile() {
    QFETCH(QString, templ);
    QFETCH(QString, baseUrl);
    QFETCH(QDateTime, time);
    QFETCH(QString, expected);
    QCOMPARE(ExpandImageFile(templ, baseUrl, time), expected);
}

void TstKyoshinSites::expandAtTheStartOfAMonth() {
    // 00:00:31 on 1 March goes back a minute to 23:59:31 on 29 February, then down to the even
    // second 30. Folder and file name must both carry that earlier day.
    const QDateTime t = ImageTime(Local(2024, 3, 1, 0, 0, 31));
    QCOMPARE(ExpandImageFile(QStringLiteral("(BaseURL)/(date)/(datetime).gif"),
                             QStringLiteral("http://monitor.example"), t),
             QStringLiteral("http://monitor.example/20240229/20240229235930.gif"));
}

// The rule is one minute back, seconds down to an even number, milliseconds dropped: 09:53:43
// gives 09:52:43 and then 09:52:42.
void TstKyoshinSites::imageTime_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("expected");
    QTest::newRow("odd second") << Local(2024, 5, 6, 9, 53, 43) << Local(2024, 5, 6, 9, 52, 42);
    QTest::newRow("even second") << Local(2024, 5, 6, 9, 53, 44) << Local(2024, 5, 6, 9, 52, 44);
    // 44.999 seconds stay 44; rounding to the nearest second would give 45.
    QTest::newRow("milliseconds dropped")
        << Local(2024, 5, 6, 9, 53, 44, 999) << Local(2024, 5, 6, 9, 52, 44);
    QTest::newRow("odd with milliseconds")
        << Local(2024, 5, 6, 9, 53, 43, 500) << Local(2024, 5, 6, 9, 52, 42);
    // The minute back can cross a day, a month or a year. The leap and the plain year show that
    // the calendar is used for it, ending on 29 and on 28 February.
    QTest::newRow("first of a leap March")
        << Local(2024, 3, 1, 0, 0, 31) << Local(2024, 2, 29, 23, 59, 30);
    QTest::newRow("first of a plain March")
        << Local(2023, 3, 1, 0, 0, 31) << Local(2023, 2, 28, 23, 59, 30);
    QTest::newRow("new year") << Local(2025, 1, 1, 0, 0, 59) << Local(2024, 12, 31, 23, 59, 58);
    // The other side of that edge: 00:01:00 goes back to midnight exactly and stays on the same
    // day.
    QTest::newRow("one minute past midnight")
        << Local(2024, 5, 6, 0, 1, 0) << Local(2024, 5, 6, 0, 0, 0);
}

void TstKyoshinSites::imageTime() {
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, expected);
    const QDateTime t = ImageTime(now);
    // QDateTime compares moments and not zones, so an equal time given in UTC would pass here;
    // imageTimeIsLocal covers that.
    QCOMPARE(t, expected);
    QCOMPARE(t.time().msec(), 0);
}

// A time given in UTC must come out in local time, because its digits end up in the address. Left
// in UTC, the text would read 20240301145930.
void TstKyoshinSites::imageTimeIsLocal() {
    // 15:00:31 UTC is 00:00:31 of the next day in Tokyo.
    const QDateTime t = ImageTime(QDateTime(QDate(2024, 3, 1), QTime(15, 0, 31), Qt::UTC));
    QCOMPARE(t.timeSpec(), Qt::LocalTime);
    QCOMPARE(t.toString(QStringLiteral("yyyyMMddhhmmss")), QStringLiteral("20240301235930"));
}

// A missing Kyoshin.ini is an ordinary case: the call returns without an error and the list stays
// empty.
void TstKyoshinSites::missingFileGivesNoSites() {
    TTestDir dir;
    TSiteList sites;
    MakeKyoshinSiteInfo(dir.File("Kyoshin.ini"), sites);
    QVERIFY(sites.empty());
}

void TstKyoshinSites::sitesUpToTheFirstGap() {
    TTestDir dir;
    // The sections stand in the order 2, 1, 4 and use CRLF, with a comment line on top. Sites must
    // come in the order of their numbers, and as there is no Site_3, Site_4 is never reached.
    const TSiteList sites = SitesOf(dir, "; monitor sites\r\n"
                                         "[Site_2]\r\n"
                                         "Name=Second\r\n"
                                         "BaseURL=http://two.example\r\n"
                                         "SerachTimeKey=key2\r\n"
                                         "ImageFile=(BaseURL)/(datetime).png\r\n"
                                         "ImageType=png\r\n"
                                         "[Site_1]\r\n"
                                         "Name=First\r\n"
                                         "BaseURL=http://one.example\r\n"
                                         "SerachTimeKey=key1\r\n"
                                         "[Site_4]\r\n"
                                         "Name=Fourth\r\n");
    QCOMPARE(sites.size(), size_t(2));
    QCOMPARE(sites[0]->Name, QStringLiteral("First"));
    QCOMPARE(sites[0]->BaseURL, QStringLiteral("http://one.example"));
    // The key and the field share the spelling SerachTimeKey; a file with another spelling would
    // not set it.
    QCOMPARE(sites[0]->SerachTimeKey, QStringLiteral("key1"));
    // Site_1 leaves out two keys: a missing ImageFile gives an empty text and a missing ImageType
    // gives GIF.
    QCOMPARE(sites[0]->ImageFile, QString());
    QCOMPARE(sites[0]->ImageType, itGIF);
    QCOMPARE(sites[1]->Name, QStringLiteral("Second"));
    QCOMPARE(sites[1]->BaseURL, QStringLiteral("http://two.example"));
    QCOMPARE(sites[1]->SerachTimeKey, QStringLiteral("key2"));
    QCOMPARE(sites[1]->ImageFile, QStringLiteral("(BaseURL)/(datetime).png"));
    QCOMPARE(sites[1]->ImageType, itPng);

    // A section without keys is still a site.
    const TSiteList bare = SitesOf(dir, "[Site_1]\n[Site_2]\nName=Two\n");
    QCOMPARE(bare.size(), size_t(2));
    QCOMPARE(bare[0]->Name, QString());
    QCOMPARE(bare[1]->Name, QStringLiteral("Two"));

    // Counting starts at 1, so a file that begins with Site_2 has no sites at all.
    QVERIFY(SitesOf(dir, "[Site_2]\nName=Two\n").empty());
}

// Only the value png in small letters, after blanks at its ends are taken off, selects PNG;
// anything else falls back to GIF. The key may be in any case, but the value may not.
void TstKyoshinSites::imageType_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("expected");
    QTest::newRow("absent") << QByteArray() << int(itGIF);
    QTest::newRow("empty") << QByteArray("ImageType=") << int(itGIF);
    QTest::newRow("png") << QByteArray("ImageType=png") << int(itPng);
    QTest::newRow("png with blanks") << QByteArray("ImageType =  png  ") << int(itPng);
    QTest::newRow("PNG") << QByteArray("ImageType=PNG") << int(itGIF);
    QTest::newRow("Png") << QByteArray("ImageType=Png") << int(itGIF);
    QTest::newRow("gif") << QByteArray("ImageType=gif") << int(itGIF);
    // A semicolon after a value starts no comment, so the whole text png ; new is compared and
    // does not match.
    QTest::newRow("png with a comment") << QByteArray("ImageType=png ; new") << int(itGIF);
    QTest::newRow("key in another case") << QByteArray("IMAGETYPE=png") << int(itPng);
}

void TstKyoshinSites::imageType() {
    QFETCH(QByteArray, line);
    QFETCH(int, expected);
    TTestDir dir;
    // In the row without the key the line is empty, which leaves a blank line in the section; the
    // site must still be read.
    const TSiteList sites = SitesOf(dir, "[Site_1]\nName=One\n" + line + "\n");
    QCOMPARE(sites.size(), size_t(1));
    QCOMPARE(int(sites[0]->ImageType), expected);
}

// Section names and keys are matched without regard to case, while the values keep theirs.
void TstKyoshinSites::namesIgnoreCase() {
    TTestDir dir;
    const TSiteList sites = SitesOf(dir, "[SITE_1]\n"
                                         "NAME=One\n"
                                         "baseurl=http://one.example\n"
                                         "SERACHTIMEKEY=k\n"
                                         "imagefile=i.gif\n"
                                         "[site_2]\n"
                                         "nAmE=Two\n");
    QCOMPARE(sites.size(), size_t(2));
    QCOMPARE(sites[0]->Name, QStringLiteral("One"));
    QCOMPARE(sites[0]->BaseURL, QStringLiteral("http://one.example"));
    QCOMPARE(sites[0]->SerachTimeKey, QStringLiteral("k"));
    QCOMPARE(sites[0]->ImageFile, QStringLiteral("i.gif"));
    QCOMPARE(sites[1]->Name, QStringLiteral("Two"));
}

// The first equals sign splits a line, and blanks and tabs around the key and the value are
// dropped. Later equals signs and semicolons belong to the value, which addresses with query parts
// depend on; Name==One= thus gives =One=.
void TstKyoshinSites::valueIsAllAfterTheFirstEquals() {
    TTestDir dir;
    const TSiteList sites =
        SitesOf(dir, "[Site_1]\n"
                     "  ImageFile =  (BaseURL)/get.php?type=[KyoshinType]&t=(datetime);v=2  \n"
                     "\tBaseURL\t=\thttp://one.example/a=b;c\t\n"
                     "Name==One=\n");
    QCOMPARE(sites.size(), size_t(1));
    QCOMPARE(sites[0]->ImageFile,
             QStringLiteral("(BaseURL)/get.php?type=[KyoshinType]&t=(datetime);v=2"));
    QCOMPARE(sites[0]->BaseURL, QStringLiteral("http://one.example/a=b;c"));
    QCOMPARE(sites[0]->Name, QStringLiteral("=One="));
}

// The same two sites in each encoding. Without a byte order mark the bytes are read as Shift_JIS;
// UTF-8 and UTF-16 are recognised by their marks.
void TstKyoshinSites::encodings_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QString text = QStringLiteral("[Site_1]\r\nName=\u65B0\u5F37\u9707\u30E2\u30CB\u30BF\r\n"
                                        "[Site_2]\r\nName=\u5F37\u9707\u30E2\u30CB\u30BF\r\n");
    QTest::newRow("Shift_JIS") << Sjis(text);
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    // The mark is U+FEFF in the byte order of the text that follows: FF FE for low byte first, FE
    // FF for high byte first.
    QByteArray le("\xFF\xFE");
    QByteArray be("\xFE\xFF");
    // These characters each fit one 16-bit unit, so splitting a QChar in two bytes gives the whole
    // encoding.
    for (QChar c : text) {
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    QTest::newRow("UTF-16LE with mark") << le;
    QTest::newRow("UTF-16BE with mark") << be;
    QTest::newRow("Shift_JIS, LF only") << Sjis(QString(text).replace("\r\n", "\n"));
}

// Each row must give the same two names, so the expected texts stand here and not in a column.
void TstKyoshinSites::encodings() {
    QFETCH(QByteArray, bytes);
    TTestDir dir;
    const TSiteList sites = SitesOf(dir, bytes);
    QCOMPARE(sites.size(), size_t(2));
    QCOMPARE(sites[0]->Name, QStringLiteral("新強震モニタ"));
    QCOMPARE(sites[1]->Name, QStringLiteral("強震モニタ"));
}

void TstKyoshinSites::folderIsNoIniAndSitesAppend() {
    TTestDir dir;
    // A folder by the file's name is no Kyoshin.ini: no sites, and no error either.
    QVERIFY(QDir(dir.Path()).mkdir(QStringLiteral("Kyoshin.ini")));
    // The list starts with one site, so a call that cleared it or added to it for the folder would
    // be seen.
    TSiteList sites;
    sites.push_back(std::make_unique<TKyoshinSpotRec>());
    sites.back()->Name = QStringLiteral("kept");
    MakeKyoshinSiteInfo(dir.File("Kyoshin.ini"), sites);
    // The station list address falls back to its default for a folder, just as it does for a
    // missing file.
    QCOMPARE(StationListBaseURL(dir.File("Kyoshin.ini")), DefaultStationListBaseURL);
    QCOMPARE(sites.size(), size_t(1));
    QCOMPARE(sites[0]->Name, QStringLiteral("kept"));

    // A readable file adds its sites after the ones there.
    QVERIFY(QDir(dir.Path()).rmdir(QStringLiteral("Kyoshin.ini")));
    // The folder has to be gone by now, as a file cannot take its name while it exists.
    dir.Write("Kyoshin.ini", "[Site_1]\nName=new\n");
    MakeKyoshinSiteInfo(dir.File("Kyoshin.ini"), sites);
    QCOMPARE(sites.size(), size_t(2));
    QCOMPARE(sites[1]->Name, QStringLiteral("new"));
}

// No file, no section, no key and a blank value each give the default address. Otherwise the value
// is used with a slash at its end taken off.
void TstKyoshinSites::stationListBaseURL_data() {
    QTest::addColumn<bool>("hasFile");
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("expected");
    // Written out here instead of using DefaultStationListBaseURL, so that a change to that
    // constant makes this test fail.
    const QString def = QStringLiteral("https://www.kyoshin.bosai.go.jp");
    QTest::newRow("no file") << false << QByteArray() << def;
    // A BaseURL under Site_1 belongs to that site and must not be taken for the station list.
    QTest::newRow("no section") << true << QByteArray("[Site_1]\nBaseURL=http://x.example\n")
                                << def;
    QTest::newRow("no key") << true << QByteArray("[StationList]\nName=x\n") << def;
    // The value is only blanks, which leaves an empty text once trimmed and so counts as not set.
    QTest::newRow("empty value") << true << QByteArray("[StationList]\nBaseURL=  \n") << def;
    QTest::newRow("override") << true
                              << QByteArray("[StationList]\nBaseURL=http://mirror.example\n")
                              << "http://mirror.example";
    QTest::newRow("trailing slash")
        << true << QByteArray("[StationList]\nBaseURL=http://mirror.example/data/\n")
        << "http://mirror.example/data";
    QTest::newRow("names in another case")
        << true << QByteArray("[stationlist]\nBASEURL=http://mirror.example/\n")
        << "http://mirror.example";
    QTest::newRow("file root") << true << QByteArray("[StationList]\nBaseURL=file:///\n")
                               << "file://";
}

void TstKyoshinSites::stationListBaseURL() {
    QFETCH(bool, hasFile);
    QFETCH(QByteArray, ini);
    QFETCH(QString, expected);
    TTestDir dir;
    // Without a file nothing is written, which makes this a different case from a file that lacks
    // the section.
    if (hasFile)
        dir.Write("Kyoshin.ini", ini);
    const QString url = StationListBaseURL(dir.File("Kyoshin.ini"));
    QCOMPARE(url, expected);
}

// Nothing here needs a GUI application, so the tests run without a display.
QTEST_GUILESS_MAIN(TstKyoshinSites)
#include "tst_kyoshinsites.moc"
