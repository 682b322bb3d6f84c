/*
 * Checks how calibration texts become an origin and a scale for each axis, and how these turn a
 * record's longitude and latitude into a column and row on the map. Qt Test calls a _data slot
 * first, then runs the slot of the same name once per row, and QFETCH reads the columns by name.
 * The slots share no state: each builds its own calibration or record. Where a position is
 * computed, Recalc has to fill the calibration before CalcPos reads it.
 */
#include "core/Calibration.h"
#include "core/Errors.h"

#include <QtTest>

class TstCalibration : public QObject {
    Q_OBJECT
private slots:
    void defaults();
    void calcPos_data();
    void calcPos();
    void recalcStopsAtFailingStep_data();
    void recalcStopsAtFailingStep();
    void badOffY();
    void displayRowShift_data();
    void displayRowShift();
};

void TstCalibration::defaults() {
    TCalibration cal;
    Recalc(TCalibrationTexts(), cal);
    QCOMPARE(cal.OrgKeido, 128.6f);
    QCOMPARE(cal.OrgIdo, 30.0f);
    // The absolute limit is tighter than QCOMPARE, whose float comparison is relative and would
    // accept a difference of about 2e-4 at this size.
    QVERIFY(qAbs(cal.CNVKeido - 20.346828f) < 1e-5f);
    QVERIFY(qAbs(cal.CNVIdo - 24.539877f) < 1e-5f);
}

void TstCalibration::calcPos_data() {
    QTest::addColumn<double>("lon");
    QTest::addColumn<double>("lat");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    // Worked through: (139.7 - 128.6) * 20.3468 = 225.85 gives column 225, and (35.7 - 30.0) *
    // 24.5399 = 139.88 gives 139 rows up from origin row 398, so 259.
    QTest::newRow("Tokyo") << 139.7 << 35.7 << int(kmtK_net) << 225 << 259;
    QTest::newRow("Tokyo Kik") << 139.7 << 35.7 << int(kmtKik_net) << 225 << 259;
    QTest::newRow("Sapporo") << 141.35 << 43.06 << int(kmtKik_net) << 259 << 78;
    QTest::newRow("origin") << 128.6 << 30.0 << int(kmtK_net) << 0 << 398;
    // -0.1 * 20.3468 = -2.03 becomes -2, where rounding down would give -3. The latitude is a
    // quarter of a row below the origin and stays on row 398.
    QTest::newRow("truncated toward zero") << 128.5 << 29.99 << int(kmtKik_net) << -2 << 398;
    QTest::newRow("row 399 not moved") << 135.0 << 29.93 << int(kmtK_net) << 130 << 399;
    // From row 400 on, a K-net point moves 124 columns right and 347 rows up: (-2, 400) becomes
    // (122, 53), and Naha's (-18, 491) becomes (106, 144). Kik-net points keep the unmoved values,
    // as the last two rows show.
    QTest::newRow("row 400 into inset") << 128.5 << 29.9 << int(kmtK_net) << 122 << 53;
    QTest::newRow("Naha K-net") << 127.68 << 26.21 << int(kmtK_net) << 106 << 144;
    QTest::newRow("Naha Kik-net off map") << 127.68 << 26.21 << int(kmtKik_net) << -18 << 491;
    QTest::newRow("Kik-net row 400 stays") << 128.5 << 29.9 << int(kmtKik_net) << -2 << 400;
}

void TstCalibration::calcPos() {
    QFETCH(double, lon);
    QFETCH(double, lat);
    QFETCH(int, kind);
    QFETCH(int, x);
    QFETCH(int, y);
    TCalibration cal;
    Recalc(TCalibrationTexts(), cal);
    TKDataRec r;
    r.Keido = float(lon);
    r.Ido = float(lat);
    r.KMType = TKMType(kind);
    CalcPos(r, cal, QStringLiteral("-2"));
    QCOMPARE(r.XPos, x);
    QCOMPARE(r.YPos, y);
}

void TstCalibration::recalcStopsAtFailingStep_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("stepsDone");
    QTest::newRow("Y1 = Y0") << "Y1"
                             << "30.0"
                             << "Floating point division by zero" << 2;
    QTest::newRow("X1 = X0") << "X1"
                             << "128.6"
                             << "Floating point division by zero" << 3;
    QTest::newRow("bad X0") << "X0"
                            << "abc"
                            << "'abc' is not a valid floating point value" << 0;
    QTest::newRow("bad Y0") << "Y0"
                            << "3O"
                            << "'3O' is not a valid floating point value" << 1;
}

void TstCalibration::recalcStopsAtFailingStep() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(int, stepsDone);
    TCalibrationTexts t;
    // Both origins differ from the defaults, so a Y1 of 31 or an X1 of 130 makes the matching span
    // zero and the division fail.
    t.X0 = "130";
    t.Y0 = "31";
    if (field == "Y1")
        t.Y1 = "31";
    if (field == "X1")
        t.X1 = "130";
    if (field == "X0")
        t.X0 = text;
    if (field == "Y0")
        t.Y0 = text;
    // Four distinct start values act as markers: a field that still holds its own was not reached
    // before the failure.
    TCalibration cal{1, 2, 3, 4};
    try {
        Recalc(t, cal);
        // QFAIL returns from the slot instead of throwing EVarnelo, so the handler below can't
        // swallow it.
        QFAIL("Recalc should fail");
    } catch (const EVarnelo& e) {
        QCOMPARE(e.Message(), message);
    }
    // Order of steps: OrgKeido, OrgIdo, CNVIdo, CNVKeido.
    QCOMPARE(cal.OrgKeido == 1.0f, stepsDone < 1);
    QCOMPARE(cal.OrgIdo == 2.0f, stepsDone < 2);
    QCOMPARE(cal.CNVIdo == 4.0f, stepsDone < 3);
    // CNVKeido is written last, and each row fails at that step or earlier, so its marker must
    // survive every time.
    QCOMPARE(cal.CNVKeido, 3.0f);
}

void TstCalibration::badOffY() {
    TCalibration cal;
    Recalc(TCalibrationTexts(), cal);
    TKDataRec r;
    r.Keido = 139.7f;
    r.Ido = 35.7f;
    // A successful call would store 225 here, so a remaining 7 proves that the offset text is
    // parsed before XPos is written.
    r.XPos = 7;
    try {
        CalcPos(r, cal, QStringLiteral("-2.5"));
        QFAIL("CalcPos should fail");
    } catch (const EVarnelo& e) {
        QCOMPARE(e.Message(), QStringLiteral("'-2.5' is not a valid integer value"));
    }
    QCOMPARE(r.XPos, 7);
}

void TstCalibration::displayRowShift_data() {
    QTest::addColumn<double>("lat");
    QTest::addColumn<int>("site");
    QTest::addColumn<int>("shift");
    // Sites count from 0, so 2 is the third one. Only that site is shifted; the same latitude
    // gives 0 for the first two.
    QTest::newRow("29.0 third site") << 29.0 << 2 << 4;
    QTest::newRow("29.0 first site") << 29.0 << 0 << 0;
    QTest::newRow("29.0 second site") << 29.0 << 1 << 0;
    // This row and the next pin the limit: 29.1473 still shifts by 4 and 29.1474 no longer does.
    // The step of 0.0001 survives the conversion to float.
    QTest::newRow("29.1473") << 29.1473 << 2 << 4;
    QTest::newRow("29.1474") << 29.1474 << 2 << 0;
    QTest::newRow("29.2") << 29.2 << 2 << 0;
}

void TstCalibration::displayRowShift() {
    QFETCH(double, lat);
    QFETCH(int, site);
    QFETCH(int, shift);
    TKDataRec r;
    r.Ido = float(lat);
    QCOMPARE(DisplayRowShift(r, site), shift);
}

QTEST_APPLESS_MAIN(TstCalibration)
#include "tst_calibration.moc"
