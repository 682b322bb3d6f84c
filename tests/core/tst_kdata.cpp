/*
 * Tests the observation spot records and the text helpers around them: cutting comma-separated
 * fields, bringing coordinates to a fixed width, ordering and renumbering spots, and turning text
 * into numbers. The list owns its spots and hands out pointers, so several slots keep a pointer
 * from Add() and compare it after the list was sorted or walked. SortSpots is checked against the
 * plain sort with CompareSpots, which serves as the reference. Compile-time checks hold the list's
 * constness, and the conversion rows fix the exact error texts.
 */
#include "core/Calibration.h"
#include "core/Convert.h"
#include "core/Errors.h"
#include "core/KData.h"

#include <QLocale>
#include <QtTest>

#include <algorithm>
#include <iterator>
#include <random>
#include <type_traits>

class TstKData : public QObject {
    Q_OBJECT
private slots:
    void nextField_data();
    void nextField();
    void normalizeCoord_data();
    void normalizeCoord();
    void compareSpots();
    void sortKeepsIdentityAndRenumbers();
    void sortSpotsGivesTheOrderOfTheComparison_data();
    void sortSpotsGivesTheOrderOfTheComparison();
    void constListHandsOutConstSpots();
    void countNoneAreaCode();
    void conversions_data();
    void conversions();
    void conversionsIgnoreLocale();
};

// Asking for more fields than the line has is allowed and yields empty ones; blanks around a field
// are left to the caller.
void TstKData::nextField_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("rest");
    // Five calls each; the remainder after them.
    QTest::newRow("empty middle") << "a,,b" << QStringList{"a", "", "b", "", ""} << "";
    QTest::newRow("leading comma") << ",x" << QStringList{"", "x", "", "", ""} << "";
    QTest::newRow("single") << "x" << QStringList{"x", "", "", "", ""} << "";
    QTest::newRow("trailing comma") << "a," << QStringList{"a", "", "", "", ""} << "";
    QTest::newRow("blanks kept") << " a , b" << QStringList{" a ", " b", "", "", ""} << "";
    // Five calls take 1 to 5, and the remainder is "6" without its comma.
    QTest::newRow("more fields") << "1,2,3,4,5,6" << QStringList{"1", "2", "3", "4", "5"} << "6";
}

void TstKData::nextField() {
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QFETCH(QString, rest);
    // The view form cuts the same fields.
    const QString text = line;
    // The view points into text, a separate copy, because the other form of NextField cuts pieces
    // off line itself.
    QStringView view = text;
    QStringList got, viewGot;
    for (int i = 0; i < fields.size(); ++i) {
        // Filled beforehand to show that NextField overwrites its output even when there is no
        // field left.
        QString f = QStringLiteral("junk");
        NextField(line, f);
        got << f;
        viewGot << NextField(view).toString();
    }
    QCOMPARE(got, fields);
    QCOMPARE(line, rest);
    QCOMPARE(viewGot, fields);
    QCOMPARE(view.toString(), rest);
}

// The rows agree with adding four zeros and cutting at the width: "35.12" becomes "35.120000", and
// its first 7 characters are "35.1200". Widths 7 and 8 leave four decimals after two and three
// leading digits.
void TstKData::normalizeCoord_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    QTest::newRow("lat short") << "35.12" << 7 << "35.1200";
    QTest::newRow("lon short") << "139.7" << 8 << "139.7000";
    QTest::newRow("lat cut, not rounded") << "35.123456" << 7 << "35.1234";
    // Nothing in front of the zeros, so the result is "0000", which StrToFloat reads as 0.
    QTest::newRow("empty") << "" << 7 << "0000";
    QTest::newRow("exact") << "139.1234" << 8 << "139.1234";
}

void TstKData::normalizeCoord() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(NormalizeCoord(text, width), expected);
}

// Sets the three fields that CompareSpots is tested on; the others keep their defaults.
static TKDataRec Spot(const QString& pref, const QString& name, TKMType kind) {
    return {.KMType = kind, .Name = name, .Prefecture = pref};
}

void TstKData::compareSpots() {
    // 千葉県 (U+5343) before 東京都 (U+6771).
    QVERIFY(CompareSpots(Spot("千葉県", "b", kmtK_net), Spot("東京都", "a", kmtKik_net)) < 0);
    // Same prefecture and name: Kik-net first.
    QVERIFY(CompareSpots(Spot("p", "n", kmtKik_net), Spot("p", "n", kmtK_net)) < 0);
    // The reversed pair must change the sign, and equal spots must give 0, or a sort could not
    // rely on the comparison.
    QVERIFY(CompareSpots(Spot("p", "n", kmtK_net), Spot("p", "n", kmtKik_net)) > 0);
    QCOMPARE(CompareSpots(Spot("p", "n", kmtK_net), Spot("p", "n", kmtK_net)), 0);
    // Full-width letters come after every ASCII letter; case matters by code unit.
    QVERIFY(CompareSpots(Spot("p", "z", kmtK_net), Spot("p", "\uFF21", kmtK_net)) < 0);
    // "Z" is U+005A and "a" is U+0061, so capitals come first, unlike in a dictionary order.
    QVERIFY(CompareSpots(Spot("p", "Z", kmtK_net), Spot("p", "a", kmtK_net)) < 0);
    // A proper prefix sorts first.
    QVERIFY(CompareSpots(Spot("p", "ab", kmtK_net), Spot("p", "abc", kmtK_net)) < 0);
}

// Sorting must move the pointers and not the contents of the records, since other code may hold a
// PKDataRec. B is added first, so the sort really has to swap the two.
void TstKData::sortKeepsIdentityAndRenumbers() {
    TKDataList list;
    PKDataRec b = list.Add(std::make_unique<TKDataRec>(Spot("B", "x", kmtK_net)));
    PKDataRec a = list.Add(std::make_unique<TKDataRec>(Spot("A", "x", kmtK_net)));
    list.Sort(CompareSpots);
    // Index does not follow a sort by itself; this call sets it to the position in the list.
    RenumberSpots(list);
    QCOMPARE(list[0], a);
    QCOMPARE(list[1], b);
    QCOMPARE(a->Index, 0);
    QCOMPARE(b->Index, 1);
    // The list owned both records, so a and b must not be used from here on.
    ClearSpotList(list);
    QVERIFY(list.IsEmpty());
}

void TstKData::sortSpotsGivesTheOrderOfTheComparison_data() {
    QTest::addColumn<bool>("sharedPrefectures");
    QTest::addColumn<int>("count");
    // As an import leaves them (a run of spots shares one string) and as separate copies.
    QTest::newRow("runs share a string") << true << 400;
    QTest::newRow("copies") << false << 400;
    QTest::newRow("one spot") << true << 1;
    QTest::newRow("empty") << true << 0;
}

void TstKData::sortSpotsGivesTheOrderOfTheComparison() {
    QFETCH(bool, sharedPrefectures);
    QFETCH(int, count);
    // Few values, so that many spots are equal in one key or all: the order of equal spots
    // must come out as the comparison sort leaves it too. Code units above 0x7FFF and a
    // surrogate pair test the ordinal order; the empty and null prefectures sort first.
    const QStringList prefectures{"東京都", "北海道", "", QString(), "ｱ", "A", "神奈川県"};
    const QStringList names{"a",  "b", "A", "ab", "乙", "甲", QString::fromUtf16(u"\U0001F600"),
                            "ｂ", ""};
    // The fixed seed gives the same numbers on each run, so a failure can be repeated.
    std::mt19937 random(19);
    TKDataList bySort, bySortSpots;
    QString shared;
    for (int i = 0; i < count; ++i) {
        // A new prefecture is drawn for about one spot in five, which gives runs of around five
        // that share one string. After a null prefecture a new one is drawn at once.
        if (random() % 5 == 0 || shared.isNull())
            shared = prefectures[qsizetype(random() % prefectures.size())];
        TKDataRec r =
            Spot(sharedPrefectures ? shared : prefectures[qsizetype(random() % prefectures.size())],
                 names[qsizetype(random() % names.size())], random() % 2 ? kmtK_net : kmtKik_net);
        // The place before sorting. CompareSpots gives 0 for spots alike in prefecture, name and
        // kind, so this number alone tells such spots apart afterwards.
        r.Index = i;
        bySort.Add(std::make_unique<TKDataRec>(r));
        bySortSpots.Add(std::make_unique<TKDataRec>(r));
    }
    // The reference order. There are at most 7 x 9 x 2 = 126 different spots, so 400 of them are
    // bound to hold equal ones, and their order is compared too.
    bySort.Sort(CompareSpots);
    SortSpots(bySortSpots);
    QList<int> expected, got;
    for (const TKDataRec* r : std::as_const(bySort))
        expected << r->Index;
    for (const TKDataRec* r : std::as_const(bySortSpots))
        got << r->Index;
    QCOMPARE(got, expected);
}

// A function that takes the list by const reference must not be able to change a spot.
static_assert(std::is_same_v<decltype(std::declval<const TKDataList&>()[0]), const TKDataRec*>);
// The same for the iterators: a range-for over a const list must not give out pointers that allow
// changes.
static_assert(
    std::is_same_v<decltype(*std::declval<const TKDataList&>().begin()), const TKDataRec*>);
// A list that is not const still hands out pointers through which a spot can be changed.
static_assert(std::is_same_v<decltype(std::declval<TKDataList&>()[0]), PKDataRec>);
static_assert(std::is_same_v<decltype(*std::declval<TKDataList&>().begin()), PKDataRec>);
// Needed for the arithmetic used below, such as end() - begin() and end()[-1].
static_assert(std::random_access_iterator<TKDataList::const_iterator>);

void TstKData::constListHandsOutConstSpots() {
    TKDataList list;
    std::vector<PKDataRec> added;
    for (const char* name : {"A", "B", "C"})
        added.push_back(list.Add(std::make_unique<TKDataRec>(Spot(name, "x", kmtK_net))));
    // A const view of the same list, not a copy: the pointers must be the ones Add() returned.
    const TKDataList& view = list;
    // The same records, in order, whichever way the list is walked.
    std::vector<const TKDataRec*> walked(view.begin(), view.end());
    QCOMPARE(walked, std::vector<const TKDataRec*>(added.begin(), added.end()));
    QCOMPARE(view.end() - view.begin(), 3);
    QCOMPARE(view.end()[-1], added[2]);
    QCOMPARE(*(view.begin() + 1), view[1]);
    // The loop copies pointers, not records, so the change reaches the spots that the view shows.
    for (PKDataRec r : list)
        r->Enabled = true;
    QVERIFY(std::all_of(view.begin(), view.end(), [](const TKDataRec* r) { return r->Enabled; }));
}

void TstKData::countNoneAreaCode() {
    TKDataList list;
    QCOMPARE(CountNoneAreaCode(list), 0);
    // Zero marks a spot without an area code; -1 is a value of its own and is not counted, so the
    // result is 2.
    for (int code : {0, -1, 100, 0}) {
        auto r = std::make_unique<TKDataRec>();
        r->AreaCode = code;
        r->PrefCode = 5; // not looked at
        list.Add(std::move(r));
    }
    QCOMPARE(CountNoneAreaCode(list), 2);
}

// A row with an error text expects a failure, and its value of 0.0 is then not looked at.
void TstKData::conversions_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isInt");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("error");
    QTest::newRow("int") << "-12" << true << -12.0 << "";
    QTest::newRow("int leading blank") << " 7" << true << 7.0 << "";
    QTest::newRow("int empty") << "" << true << 0.0 << "'' is not a valid integer value";
    QTest::newRow("int letters") << "abc" << true << 0.0 << "'abc' is not a valid integer value";
    QTest::newRow("int blanks") << "   " << true << 0.0 << "'   ' is not a valid integer value";
    QTest::newRow("int decimal") << "1.5" << true << 0.0 << "'1.5' is not a valid integer value";
    // One above the largest 32-bit int: it must be refused and not wrap round to a negative
    // number.
    QTest::newRow("int overflow") << "2147483648" << true << 0.0
                                  << "'2147483648' is not a valid integer value";
    QTest::newRow("float") << "139.1234" << false << 139.1234 << "";
    QTest::newRow("float zeros") << "0000" << false << 0.0 << "";
    QTest::newRow("float comma") << "35,5" << false << 0.0
                                 << "'35,5' is not a valid floating point value";
    // Refused although many number parsers accept it, as is "inf" below; a caller gets a finite
    // number or an error.
    QTest::newRow("float nan") << "nan" << false << 0.0
                               << "'nan' is not a valid floating point value";
    QTest::newRow("float empty") << "" << false << 0.0 << "'' is not a valid floating point value";
    // One sign at most, and blanks only in front, for both conversions.
    QTest::newRow("int two minus") << "--5" << true << 0.0 << "'--5' is not a valid integer value";
    QTest::newRow("int plus minus") << "+-5" << true << 0.0 << "'+-5' is not a valid integer value";
    QTest::newRow("int minus plus") << "-+5" << true << 0.0 << "'-+5' is not a valid integer value";
    QTest::newRow("int plus") << "+5" << true << 5.0 << "";
    QTest::newRow("int sign alone") << "-" << true << 0.0 << "'-' is not a valid integer value";
    QTest::newRow("int blank after sign")
        << "- 5" << true << 0.0 << "'- 5' is not a valid integer value";
    QTest::newRow("int trailing blank")
        << "5 " << true << 0.0 << "'5 ' is not a valid integer value";
    // A space is the one kind of blank allowed in front; a tab is refused here and for floats.
    QTest::newRow("int leading tab")
        << "\t5" << true << 0.0 << "'\t5' is not a valid integer value";
    QTest::newRow("float plus minus")
        << "+-35.1" << false << 0.0 << "'+-35.1' is not a valid floating point value";
    QTest::newRow("float two minus")
        << "--35.1" << false << 0.0 << "'--35.1' is not a valid floating point value";
    QTest::newRow("float minus") << "-35.5" << false << -35.5 << "";
    QTest::newRow("float plus point") << "+.5" << false << 0.5 << "";
    QTest::newRow("float exponent sign") << "1e-2" << false << 0.01 << "";
    QTest::newRow("float leading blank") << "  35.5" << false << 35.5 << "";
    QTest::newRow("float trailing blank")
        << "35.5 " << false << 0.0 << "'35.5 ' is not a valid floating point value";
    QTest::newRow("float leading tab")
        << "\t35.5" << false << 0.0 << "'\t35.5' is not a valid floating point value";
    QTest::newRow("float ideographic space")
        << QStringLiteral(u"35.5\u3000") << false << 0.0
        << QStringLiteral(u"'35.5\u3000' is not a valid floating point value");
    // The two ends of the range are still valid; the smallest has no positive counterpart in an
    // int, so digits cannot simply be read first and negated after.
    QTest::newRow("int min") << "-2147483648" << true << -2147483648.0 << "";
    QTest::newRow("int max") << "2147483647" << true << 2147483647.0 << "";
    QTest::newRow("int below min")
        << "-2147483649" << true << 0.0 << "'-2147483649' is not a valid integer value";
    // Far beyond 64 bits as well, so a wider type alone would not catch the overflow.
    QTest::newRow("int many digits") << "99999999999999999999999" << true << 0.0
                                     << "'99999999999999999999999' is not a valid integer value";
    // The value decides, not the number of digits.
    QTest::newRow("int leading zeros") << "0000000000000000000042" << true << 42.0 << "";
    // The last digit is too small for a double to hold, so the result is 35; the length of the
    // text is no error.
    QTest::newRow("float long text") << "35." + QString(100, u'0') + "1" << false << 35.0 << "";
    QTest::newRow("float inf") << "inf" << false << 0.0
                               << "'inf' is not a valid floating point value";
}

void TstKData::conversions() {
    QFETCH(QString, text);
    QFETCH(bool, isInt);
    QFETCH(double, value);
    QFETCH(QString, error);
    try {
        // A 32-bit int fits a double exactly, so both conversions can be compared in one column.
        const double got = isInt ? double(StrToInt(text)) : StrToFloat(text);
        QVERIFY2(error.isEmpty(), "conversion should have failed");
        QCOMPARE(got, value);
    } catch (const EVarnelo& e) {
        // Reached with an empty error text too: a conversion that fails unexpectedly does not
        // match it, and the row fails.
        QCOMPARE(e.Message(), error);
    }
}

// German writes a decimal comma. Both Qt's default locale and the C library's are switched, since
// a parser could lean on either, and the point must still be read as the decimal sign.
void TstKData::conversionsIgnoreLocale() {
    QLocale::setDefault(QLocale(QLocale::German));
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    QCOMPARE(StrToFloat("35.25"), 35.25);
    // Both settings hold for the whole process, so they are put back to C.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
}

// No application object is made: the code tested here is plain data and text handling without
// events.
QTEST_APPLESS_MAIN(TstKData)
#include "tst_kdata.moc"
