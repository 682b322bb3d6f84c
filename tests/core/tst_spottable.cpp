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
};

namespace {
// A table of three spots, the second accepted, flags set as after a load.
void Fill(TSpotTable& table) {
    for (const char* name : {"a", "b", "c"})
        AddSpot(table, {.Active = true, .KMType = kmtK_net, .Name = name, .XPos = 10});
    table.SetReviewed(*table[1], true);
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
    QVERIFY((table.Calibration() == TCalibration{128, 30, 16, 25}));

    // A box that is no number: the fields computed before it keep their new values.
    table.SetCalibrationText(&TCalibrationTexts::X0, QStringLiteral("129"));
    table.SetCalibrationText(&TCalibrationTexts::X1, QStringLiteral("x"));
    QVERIFY_THROWS_EXCEPTION(std::exception, table.Recalc());
    QVERIFY((table.Calibration() == TCalibration{129, 30, 16, 25}));
}

QTEST_GUILESS_MAIN(TstSpotTable)
#include "tst_spottable.moc"
