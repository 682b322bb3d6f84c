#include "FitImages.h"
#include "Recorder.h"
#include "TestDir.h"
#include "model/TVarneloModel.h"

#include <QProcess>
#include <QtTest>

namespace {
// A program directory with the demo's lists and an image variant of its dots; `truth`
// becomes the dots drawn.
void MakeWorld(const TTestDir& dir, const TImageVariant& v, std::vector<TDotTruth>& truth) {
    truth = ReadDotPixels(DotPixelsPath());
    const QImage img = MakeVariantImage(QImage(DemoServerDir() + "/map/acmap_s.png"), truth, v);
    QVERIFY(img.save(dir.File("variant.png"), "PNG"));
    MakeFitDir(dir.Path(), dir.File("variant.png"));
}

// Every field but the ones the fit may change.
TKDataRec Frozen(const TKDataRec& r) {
    TKDataRec f = r;
    f.XPos = f.YPos = f.OffX = f.OffY = 0;
    f.Enabled = f.OnColor = false;
    return f;
}
} // namespace

class TstAutoFitModel : public QObject {
    Q_OBJECT
private slots:
    void newTable_data();
    void newTable();
    void reeditKeepsPositionsAndBoxes();
    void doesNothingWhileBusy();
    void commandLine();
};

void TstAutoFitModel::newTable_data() {
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("site");
    QTest::addColumn<double>("exact");
    QTest::addColumn<double>("recall");
    QTest::addColumn<double>("precision");
    // The goals are 99 % exact and 99.5 % precision; where the fit falls short, the floors are
    // the figures it reaches (README), so that a change for the worse shows. On the third
    // site the 4-row shift puts the southern inset's K-NET stations out of reach.
    struct TFloor {
        int Variant, Site;
        double Exact, Recall, Precision;
    };
    const TFloor floors[] = {
        {0, 1, 94.6, 97.3, 99.4}, {1, 1, 95.0, 97.0, 99.4}, {2, 1, 92.2, 96.9, 99.0},
        {3, 1, 94.6, 97.2, 99.3}, {4, 1, 94.6, 97.3, 99.3}, {5, 1, 93.2, 96.6, 97.6},
        {0, 3, 93.5, 96.4, 99.4}, {1, 3, 93.9, 96.1, 99.4}, {2, 3, 91.2, 96.0, 99.0},
        {3, 3, 93.5, 96.3, 99.3}, {4, 3, 93.5, 96.4, 99.3}, {5, 3, 92.2, 95.8, 97.6},
    };
    for (const TFloor& f : floors)
        QTest::newRow(qPrintable(
            QString("%1, site %2").arg(StandardVariants()[size_t(f.Variant)].Name).arg(f.Site)))
            << f.Variant << f.Site << std::min(f.Exact, 99.0) << f.Recall
            << std::min(f.Precision, 99.5);
}

void TstAutoFitModel::newTable() {
    QFETCH(int, variant);
    QFETCH(int, site);
    QFETCH(double, exact);
    QFETCH(double, recall);
    QFETCH(double, precision);
    TTestDir dir;
    std::vector<TDotTruth> truth;
    MakeWorld(dir, StandardVariants()[size_t(variant)], truth);
    TRecorder view;
    TVarneloModel m(view, dir.Path());
    m.Create();
    m.SiteButton = site - 1;
    QVERIFY(m.CreateDat());
    QVERIFY(view.Errors.isEmpty());
    std::vector<TKDataRec> before;
    for (const auto& r : m.KDataList)
        before.push_back(*r);
    const TCalibrationTexts boxes = m.CalibrationTexts;
    view.Reset();

    m.AutoFit();
    QVERIFY2(view.Errors.isEmpty(), qPrintable(view.Errors.join("\n")));
    QCOMPARE(view.Messages.size(), 1);
    QVERIFY(view.Messages[0].startsWith("自動補正: 座標変換 "));
    QVERIFY(m.FDirty);
    QVERIFY(!m.FProcessing);
    QVERIFY(view.Repaints >= 1);
    QCOMPARE(view.ListRefreshes, 1);
    QCOMPARE(m.CalibrationTexts.OffX, boxes.OffX);
    for (int i = 0; i < m.KDataList.Count(); ++i) {
        const TKDataRec& r = *m.KDataList[i];
        QCOMPARE(Frozen(r), Frozen(before[size_t(i)]));
        QVERIFY(std::abs(r.OffX) <= 2 && std::abs(r.OffY) <= 2);
        // Suspended stations are recalculated with the rest, and nothing else.
        if (!r.Active)
            QVERIFY(r.OffX == before[size_t(i)].OffX && r.OffY == before[size_t(i)].OffY &&
                    r.Enabled == before[size_t(i)].Enabled);
    }
    const TFitFigures f = MeasureFit(m.KDataList, truth, m.FKyoshinSite);
    QVERIFY2(f.ExactRate() >= exact && f.Recall() >= recall && f.Precision() >= precision,
             qPrintable(QString("exact %1 recall %2 precision %3")
                            .arg(f.ExactRate())
                            .arg(f.Recall())
                            .arg(f.Precision())));
    // The fit is one undo step of its own, whichever front end ran it.
    QCOMPARE(m.UndoStack().count(), 1);
    QCOMPARE(m.UndoStack().text(0), QString("自動補正"));
    m.Undo();
    for (int i = 0; i < m.KDataList.Count(); ++i)
        QVERIFY(*m.KDataList[i] == before[size_t(i)]);
    QCOMPARE(m.CalibrationTexts.X0, boxes.X0);
}

void TstAutoFitModel::reeditKeepsPositionsAndBoxes() {
    TTestDir dir;
    std::vector<TDotTruth> truth;
    TImageVariant moved;
    moved.ShiftX = 1;
    MakeWorld(dir, moved, truth);
    {
        TRecorder view;
        TVarneloModel m(view, dir.Path());
        m.Create();
        QVERIFY(m.CreateDat());
        view.Answers = {true};
        m.SaveData();
        QVERIFY(dir.Exists("Kansokuten.dat"));
    }
    TRecorder view;
    TVarneloModel m(view, dir.Path());
    m.Create();
    QVERIFY(m.EditData());
    std::vector<TKDataRec> before;
    for (const auto& r : m.KDataList)
        before.push_back(*r);
    m.AutoFit();
    QVERIFY(view.Errors.isEmpty());
    QCOMPARE(m.CalibrationTexts.X0, TCalibrationTexts().X0);
    int moved1 = 0;
    for (int i = 0; i < m.KDataList.Count(); ++i) {
        QCOMPARE(m.KDataList[i]->XPos, before[size_t(i)].XPos);
        QCOMPARE(m.KDataList[i]->YPos, before[size_t(i)].YPos);
        moved1 += m.KDataList[i]->OffX == 1;
    }
    // The image sits a pixel right of the table: the offsets take it up.
    QVERIFY2(moved1 > 900, qPrintable(QString::number(moved1)));
}

void TstAutoFitModel::doesNothingWhileBusy() {
    TTestDir dir;
    std::vector<TDotTruth> truth;
    MakeWorld(dir, StandardVariants()[0], truth);
    TRecorder view;
    TVarneloModel m(view, dir.Path());
    m.Create();
    m.AutoFit(); // an empty table
    QVERIFY(view.Messages.isEmpty());
    QVERIFY(m.CreateDat());
    view.Reset();
    m.FProcessing = true;
    m.AutoFit();
    QVERIFY(view.Messages.isEmpty());
    QVERIFY(!m.FDirty);
}

void TstAutoFitModel::commandLine() {
    TTestDir dir;
    QCOMPARE(
        QProcess::execute(QStringLiteral(VARNELO_SOURCE_DIR "/scripts/make-demo"), {dir.Path()}),
        0);
    QProcess p;
    p.start(QStringLiteral(VARNELO_BIN_DIR "/varnelo-cli"),
            {"--dir", dir.Path(), "new", "--fit", "--trace100", "--save", "--yes"});
    QVERIFY(p.waitForFinished(120000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 0);
    // The fit runs before the Trace100 import.
    QVERIFY2(err.startsWith("自動補正: 座標変換 ") && err.contains("\nインポート数: 100\n"),
             qPrintable(err));
    QVERIFY(dir.Exists("Kansokuten.dat"));
}

QTEST_GUILESS_MAIN(TstAutoFitModel)
#include "tst_autofitmodel.moc"
