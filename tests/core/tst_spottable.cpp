/*
 * Checks what each operation on the station table changes and, just as much, what it leaves alone.
 * Fill brings a table into a state with an accepted record, edited calibration texts and flags
 * set, and the first tests then reset it, replace its records or toggle acceptances. The
 * calibration test goes from box texts through Recalc to the computed numbers. The operator's
 * edits are lambdas in a data table, each run on a new table with a second record that must stay
 * untouched.
 */
#include "core/SpotTable.h"

#include "Spots.h"

#include <QtTest>

class TstSpotTable : public QObject {
    Q_OBJECT
private slots:
    void resetEmptiesTheTableButKeepsTheFlags();
    void replaceForgetsTheAcceptancesOfTheOldRecords();
    void acceptanceTogglesByRecord();
    void recalcComputesTheCalibrationOfTheBoxes();
    void operatorEditsOfARecord_data();
    void operatorEditsOfARecord();
    void movingADotStaysWithinReach();
};

namespace {
// A table of three spots, the second accepted, flags set as after a load.
void Fill(TSpotTable& table) {
    for (const char* name : {"a", "b", "c"})
        AddSpot(table, {.Active = true, .KMType = kmtK_net, .Name = name, .XPos = 10});
    table.SetReviewed(*table[1], true);
    // The texts go in before Recalc, which computes the calibration from them. X0 differs from its
    // starting value, so a reset of the boxes would show.
    TCalibrationTexts boxes;
    boxes.X0 = QStringLiteral("128.7");
    table.SetCalibrationTexts(boxes);
    table.Recalc();
    table.SetT100Proccessed(true);
    table.SetNoneAreaCodeCount(3);
    table.SetFromStationLists(true);
}
} // namespace

void TstSpotTable::resetEmptiesTheTableButKeepsTheFlags() {
    TSpotTable table;
    Fill(table);
    // A copy, taken before Reset, so the comparison is with the old state. FromStationLists is
    // checked apart from it: that one must be cleared while the flags stay.
    const TTableFlags flags = table.Flags();
    table.Reset();
    QVERIFY(table.IsEmpty());
    QVERIFY(table.Reviewed().empty());
    QVERIFY(!table.FromStationLists());
    QVERIFY(table.Flags() == flags);
    QCOMPARE(table.CalibrationTexts().X0, QStringLiteral("128.7"));
    QVERIFY(table.T100Proccessed());
}

void TstSpotTable::replaceForgetsTheAcceptancesOfTheOldRecords() {
    TSpotTable table;
    Fill(table);
    TKDataList today;
    // The pointer is kept before the list is moved away. Finding the same pointer in the table
    // afterwards shows that the record itself went over, not a copy.
    const PKDataRec d = AddSpot(today, {.Name = "d"});
    table.Replace(std::move(today));
    QCOMPARE(table.Count(), 1);
    QCOMPARE(table[0], d);
    QVERIFY(table.Reviewed().empty());
    QVERIFY(!table.IsReviewed(*d));
}

void TstSpotTable::acceptanceTogglesByRecord() {
    TSpotTable table;
    Fill(table);
    QVERIFY(!table.IsReviewed(*table[0]));
    QVERIFY(table.IsReviewed(*table[1]));
    table.SetReviewed(*table[0], true);
    table.SetReviewed(*table[1], false);
    QVERIFY(table.IsReviewed(*table[0]));
    QVERIFY(!table.IsReviewed(*table[1]));
    // One acceptance was added and one taken away, so a single one is left.
    QCOMPARE(table.Reviewed().size(), size_t(1));
}

void TstSpotTable::recalcComputesTheCalibrationOfTheBoxes() {
    TSpotTable table;
    QVERIFY(table.Flags() == TTableFlags());
    // The window's boxes as they start: 352 pixels over 17.3 degrees, 400 over 16.3.
    table.Recalc();
    QCOMPARE(table.Calibration().OrgKeido, 128.6f);
    QCOMPARE(table.Calibration().OrgIdo, 30.0f);
    QVERIFY(qAbs(table.Calibration().CNVKeido - 20.3468f) < 1e-3f);
    QVERIFY(qAbs(table.Calibration().CNVIdo - 24.5399f) < 1e-3f);

    TCalibrationTexts boxes;
    boxes.X0 = QStringLiteral("128");
    boxes.X1 = QStringLiteral("150");
    boxes.Y0 = QStringLiteral("30");
    boxes.Y1 = QStringLiteral("46");
    table.SetCalibrationTexts(boxes);
    table.Recalc();
    // 352 / (150 - 128) = 16 pixels a degree of longitude, and 400 / (46 - 30) = 25 of latitude.
    QVERIFY((table.Calibration() == TCalibration{128, 30, 16, 25}));

    // A box that is no number: the fields computed before it keep their new values.
    table.SetCalibrationText(&TCalibrationTexts::X0, QStringLiteral("129"));
    table.SetCalibrationText(&TCalibrationTexts::X1, QStringLiteral("x"));
    // X0 has already given 129 when X1 fails, so the origin is new while the longitude scale is
    // still the 16 of the earlier boxes. After an error the calibration can thus be a mixture.
    QVERIFY_THROWS_EXCEPTION(std::exception, table.Recalc());
    QVERIFY((table.Calibration() == TCalibration{129, 30, 16, 25}));
}

using TRecordEdit = std::function<bool(TSpotTable&, const TKDataRec&)>;
// Needed for the edit to be a column of the data table.
Q_DECLARE_METATYPE(TRecordEdit)

void TstSpotTable::operatorEditsOfARecord_data() {
    QTest::addColumn<TRecordEdit>("edit");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("offX");
    QTest::addColumn<bool>("marksKept");
    QTest::addColumn<bool>("reviewed");
    // The spot: switched on, offsets (1, 0), computed pixel, doubted, marked new.
    auto call = [](auto f) { return TRecordEdit(f); };
    QTest::newRow("switch") << call([](TSpotTable& t, const TKDataRec& r) {
        t.Switch(r);
        return true;
    }) << true << false << 1 << false
                            << false;
    // Clears the doubt and makes the operator the source of the pixel, as Switch does, but keeps
    // the mark of a new station.
    QTest::newRow("switch off in the duplicate check")
        << call([](TSpotTable& t, const TKDataRec& r) { return t.SetEnabled(r, false); }) << true
        << false << 1 << true << false;
    // Nothing changes, so the call returns false and must leave the doubt and the pixel source
    // alone too.
    QTest::newRow("switch on in the duplicate check, already on")
        << call([](TSpotTable& t, const TKDataRec& r) { return t.SetEnabled(r, true); }) << false
        << true << 1 << true << false;
    QTest::newRow("move the dot") << call([](TSpotTable& t, const TKDataRec& r) {
        return t.MoveDot(r, 1, 0);
    }) << true << true << 2 << false
                                  << false;
    // Accepting clears doubt and mark but is no edit of the pixel, whose source stays computed.
    QTest::newRow("accept") << call([](TSpotTable& t, const TKDataRec& r) {
        t.Accept(r);
        return true;
    }) << true << true << 1 << false
                            << true;
}

void TstSpotTable::operatorEditsOfARecord() {
    QFETCH(TRecordEdit, edit);
    QFETCH(bool, changed);
    QFETCH(bool, enabled);
    QFETCH(int, offX);
    QFETCH(bool, marksKept);
    QFETCH(bool, reviewed);
    TSpotTable table;
    // Added first, so the edited record is not at index 0 and an edit of the wrong row would show.
    AddSpot(table, {.Name = "other"});
    const TKDataRec& r = *AddSpot(table, {.Active = true,
                                          .Enabled = true,
                                          .Name = "a",
                                          .OffX = 1,
                                          .FitDoubt = true,
                                          .ReviewMarks = rmNewStation});
    QCOMPARE(edit(table, r), changed);
    QCOMPARE(r.Enabled, enabled);
    QCOMPARE(r.OffX, offX);
    QCOMPARE(r.PixelSource, changed && !reviewed ? psOperator : psComputed);
    QCOMPARE(r.FitDoubt, !changed);
    QCOMPARE(r.ReviewMarks, uint8_t(marksKept ? rmNewStation : 0));
    QCOMPARE(table.IsReviewed(r), reviewed);
    // The other record is left alone.
    QVERIFY(*table[0] == (TKDataRec{.Name = "other"}));
}

void TstSpotTable::movingADotStaysWithinReach() {
    TSpotTable table;
    // The reach is 2 either way. OffX 2 + 1 = 3 is refused, and so is OffY -3 - 1 = -4; the step
    // (-1, 1) leads to (1, -2) and is taken.
    const TKDataRec& r = *AddSpot(table, {.OffX = 2, .OffY = -3});
    QVERIFY(!table.MoveDot(r, 1, 0));  // at the edge of the pad's reach
    QVERIFY(!table.MoveDot(r, 0, -1)); // beyond it, as read from a file
    QCOMPARE(r.PixelSource, psComputed);
    QVERIFY(table.MoveDot(r, -1, 1)); // back towards it
    QCOMPARE(QPoint(r.OffX, r.OffY), QPoint(1, -2));
    // A step of zero changes nothing and is reported so, even within reach.
    QVERIFY(!table.MoveDot(r, 0, 0));
}

QTEST_GUILESS_MAIN(TstSpotTable)
#include "tst_spottable.moc"
