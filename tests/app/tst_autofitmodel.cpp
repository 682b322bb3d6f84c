#include "CliRun.h"
#include "DemoData.h"
#include "FitImages.h"
#include "ModelFixture.h"
#include "Recorder.h"
#include "TestDir.h"
#include "model/TVarneloModel.h"
#include "monitor/AutoFit.h"
#include "render/ReviewQueue.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>

namespace {
// A program directory with the demo's lists and an image variant of its dots; `truth`
// becomes the dots drawn.
void MakeWorld(const TTestDir& dir, const TImageVariant& v, std::vector<TDotTruth>& truth) {
    truth = ReadDotPixels(DotPixelsPath());
    const QImage img = MakeVariantImage(QImage(DemoServerDir() + "/map/acmap_s.png"), truth, v);
    QVERIFY(img.save(dir.File("variant.png"), "PNG"));
    MakeFitDir(dir.Path(), dir.File("variant.png"));
}

// A model on a new table of the demo's lists, with `image` as the monitor's.
struct TFitWorld {
    TTestDir dir;
    TRecorder view;
    std::unique_ptr<TVarneloModel> model;
    std::vector<TDotTruth> truth;
    explicit TFitWorld(int site = 1, const QImage* image = nullptr) {
        truth = ReadDotPixels(DotPixelsPath());
        const QImage img =
            image ? *image
                  : MakeVariantImage(QImage(DemoServerDir() + "/map/acmap_s.png"), truth, {});
        img.save(dir.File("variant.png"), "PNG");
        MakeFitDir(dir.Path(), dir.File("variant.png"));
        Start(site);
    }
    void Start(int site) {
        model = std::make_unique<TVarneloModel>(view, dir.Path());
        model->Create();
        model->SetSiteButton(site - 1);
        if (!model->CreateDat())
            qFatal("no table");
        view.Reset();
    }
};

QString FiguresText(const TFitFigures& f) {
    return QString("exact %1 recall %2 precision %3")
        .arg(f.ExactRate())
        .arg(f.Recall())
        .arg(f.Precision());
}

// Every field but the ones the fit may change.
TKDataRec Frozen(const TKDataRec& r) {
    TKDataRec f = r;
    f.XPos = f.YPos = f.OffX = f.OffY = 0;
    f.Enabled = f.OnColor = f.FitDoubt = f.FitSure = false;
    f.FitRisk = 0;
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
    void importThenFit_data();
    void importThenFit();
    void staleTableCentred();
    void operatorWorkStays();
    void severalImages();
    void refusesNoMap_data();
    void refusesNoMap();
    void wildPixels();
    void storedCalibration();
    void commandLineImportThenFit();
    void commandLineImages_data();
    void commandLineImages();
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
    m.SetSiteButton(site - 1);
    QVERIFY(m.CreateDat());
    QVERIFY(view.Errors.isEmpty());
    std::vector<TKDataRec> before;
    for (auto* r : m.Table())
        before.push_back(*r);
    const TCalibrationTexts boxes = m.Table().CalibrationTexts();
    view.Reset();

    m.AutoFit();
    QVERIFY2(view.Errors.isEmpty(), qPrintable(view.Errors.join("\n")));
    QCOMPARE(view.Messages.size(), 1);
    QVERIFY(view.Messages[0].startsWith("自動補正: 座標変換 "));
    QVERIFY(m.FDirty());
    QVERIFY(!m.FProcessing());
    QVERIFY(view.Repaints >= 1);
    QCOMPARE(view.ListRefreshes, 1);
    QCOMPARE(m.Table().CalibrationTexts().OffX, boxes.OffX);
    for (int i = 0; i < m.Table().Count(); ++i) {
        const TKDataRec& r = *m.Table()[i];
        QCOMPARE(Frozen(r), Frozen(before[size_t(i)]));
        QVERIFY(std::abs(r.OffX) <= 2 && std::abs(r.OffY) <= 2);
        // Suspended stations are recalculated with the rest, and nothing else.
        if (!r.Active)
            QVERIFY(r.OffX == before[size_t(i)].OffX && r.OffY == before[size_t(i)].OffY &&
                    r.Enabled == before[size_t(i)].Enabled);
    }
    const TFitFigures f = MeasureFit(m.Table().Spots(), truth, m.FKyoshinSite());
    QVERIFY2(f.ExactRate() >= exact && f.Recall() >= recall && f.Precision() >= precision,
             qPrintable(QString("exact %1 recall %2 precision %3")
                            .arg(f.ExactRate())
                            .arg(f.Recall())
                            .arg(f.Precision())));
    // The fit is one undo step of its own, whichever front end ran it.
    QCOMPARE(m.UndoStack().count(), 1);
    QCOMPARE(m.UndoStack().text(0), QString("自動補正"));
    m.Undo();
    for (int i = 0; i < m.Table().Count(); ++i)
        QVERIFY(*m.Table()[i] == before[size_t(i)]);
    QCOMPARE(m.Table().CalibrationTexts().X0, boxes.X0);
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
    for (auto* r : m.Table())
        before.push_back(*r);
    m.AutoFit();
    QVERIFY(view.Errors.isEmpty());
    QCOMPARE(m.Table().CalibrationTexts().X0, TCalibrationTexts().X0);
    int moved1 = 0;
    for (int i = 0; i < m.Table().Count(); ++i) {
        QCOMPARE(m.Table()[i]->XPos, before[size_t(i)].XPos);
        QCOMPARE(m.Table()[i]->YPos, before[size_t(i)].YPos);
        moved1 += m.Table()[i]->OffX == 1;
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
    QVERIFY(m.RunOperation([&] { m.AutoFit(); }));
    QVERIFY(view.Messages.isEmpty());
    QVERIFY(!m.FDirty());
}

void TstAutoFitModel::commandLine() {
    TTestDir dir;
    QVERIFY(MakeDemo(dir));
    QProcess p;
    p.start(QStringLiteral(VARNELO_BIN_DIR "/varnelo-cli"),
            {"--dir", dir.Path(), "new", "--fit", "--trace100", "--save", "--yes"});
    QVERIFY(p.waitForFinished(120000));
    const QString err = CliOutput(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 0);
    // The fit runs before the Trace100 import.
    QVERIFY2(err.startsWith("自動補正: 座標変換 ") && err.contains("\nインポート数: 100\n"),
             qPrintable(err));
    QVERIFY(dir.Exists("Kansokuten.dat"));
}

void TstAutoFitModel::importThenFit_data() {
    QTest::addColumn<int>("site");
    QTest::addColumn<double>("exact");
    QTest::addColumn<double>("recall");
    QTest::addColumn<double>("precision");
    // The goals are 99.5 % exact and 99.8 % precision; the floors are what the fit reaches
    // (README).
    QTest::newRow("site 1") << 1 << 99.4 << 99.8 << 99.8;
    QTest::newRow("site 3") << 3 << 99.2 << 99.6 << 99.8;
}

void TstAutoFitModel::importThenFit() {
    QFETCH(int, site);
    QFETCH(double, exact);
    QFETCH(double, recall);
    QFETCH(double, precision);
    TFitWorld w(site);
    w.dir.Write("public.json", PublicTableOf(w.truth, 0.1, 7, w.model->FKyoshinSite()));
    QVERIFY(w.model->ImportPublicTable(w.dir.File("public.json")));
    const std::vector<TKDataRec> imported = Snapshot(w.model->Table().Spots());
    int known = 0;
    for (const TKDataRec& r : imported)
        known += r.PixelSource == psPublicTable;
    QVERIFY(known > 1300);
    w.view.Reset();
    w.model->AutoFit();
    QVERIFY2(w.view.Errors.isEmpty(), qPrintable(w.view.Errors.join("\n")));
    QVERIFY2(
        w.view.Messages.value(0).contains(QString(", 固定 %1 点 (点の見えない 0 点)").arg(known)),
        qPrintable(w.view.Messages.value(0)));
    // The boxes come from the imported pixels.
    QVERIFY(w.view.Messages.value(0).endsWith(", 座標変換は固定点から"));
    for (int i = 0; i < w.model->Table().Count(); ++i) {
        if (imported[size_t(i)].PixelSource != psPublicTable)
            continue;
        TKDataRec now = *w.model->Table()[i];
        now.OnColor = imported[size_t(i)].OnColor;
        QCOMPARE(now, imported[size_t(i)]);
    }
    const TFitFigures f = MeasureFit(w.model->Table().Spots(), w.truth, w.model->FKyoshinSite());
    QVERIFY2(f.ExactRate() >= exact && f.Recall() >= recall && f.Precision() >= precision,
             qPrintable(FiguresText(f)));
}

void TstAutoFitModel::staleTableCentred() {
    // An older public table: pixels a pixel or two off, a station without its pixel, one with
    // a pixel it shows no dot at.
    TFitWorld w;
    TVarneloModel& m = *w.model;
    std::vector<TDotTruth> notShown;
    for (auto* r : m.Table())
        if (r->Active && !r->Code.isEmpty() &&
            std::none_of(w.truth.begin(), w.truth.end(),
                         [&](const TDotTruth& d) { return d.Code == r->Code; }))
            notShown.push_back({r->KMType, r->SKeido, r->SIdo, r->Code, r->XPos, r->YPos});
    std::vector<TDotTruth> off;
    TStaleTable stale;
    stale.Seed = 5;
    stale.Added = stale.Removed = 1;
    w.dir.Write("stale.json", StalePublicTableOf(w.truth, notShown, stale, 0, &off));
    QVERIFY(off.size() > 40);
    QVERIFY(m.ImportPublicTable(w.dir.File("stale.json")));
    // The import says that the image contradicts the table, before any fit.
    const QRegularExpressionMatch said =
        QRegularExpression(", 画像と合わない位置 (\\d+)$").match(w.view.Messages.value(0));
    QVERIFY2(said.hasMatch(), qPrintable(w.view.Messages.value(0)));
    QVERIFY(said.captured(1).toInt() >= int(off.size()) * 8 / 10);
    const std::vector<TKDataRec> imported = Snapshot(m.Table().Spots());
    w.view.Reset();
    m.AutoFit();
    QVERIFY2(w.view.Errors.isEmpty(), qPrintable(w.view.Errors.join("\n")));
    const TFitFigures f = MeasureFit(m.Table().Spots(), w.truth, m.FKyoshinSite());
    // The goal is 99.5 %; the floor is what the fit reaches on this table (README).
    QVERIFY2(f.ExactRate() >= 98.8, qPrintable(FiguresText(f)));
    // Every centred station keeps its pixel's source, moved by the arrow pad's reach at most,
    // and waits in the review queue for the operator under its own reason.
    const std::vector<TReviewItem> queue = m.ReviewItems();
    int centred = 0;
    for (int i = 0; i < m.Table().Count(); ++i) {
        const TKDataRec& r = *m.Table()[i];
        const TKDataRec& b = imported[size_t(i)];
        if (!(r.ReviewMarks & rmCentred)) {
            if (b.PixelSource == psPublicTable && !r.FitDoubt)
                QCOMPARE(std::tie(r.XPos, r.YPos, r.OffX, r.OffY, r.Enabled),
                         std::tie(b.XPos, b.YPos, b.OffX, b.OffY, b.Enabled));
            continue;
        }
        ++centred;
        QCOMPARE(r.PixelSource, psPublicTable);
        QCOMPARE(std::tie(r.XPos, r.YPos), std::tie(b.XPos, b.YPos));
        QVERIFY(std::abs(r.OffX) <= 2 && std::abs(r.OffY) <= 2);
        QVERIFY(std::find(queue.begin(), queue.end(), TReviewItem{i, TReviewReason::Centred}) !=
                    queue.end() ||
                r.FitDoubt);
    }
    QVERIFY(centred >= int(off.size()) * 3 / 4);
    QVERIFY2(w.view.Messages.value(0).contains(QString(", 中心へ %1 点, ").arg(centred)),
             qPrintable(w.view.Messages.value(0)));
    // The export writes the centred pixels; the undo puts the table back as imported.
    QVERIFY(m.ExportPublicTable(w.dir.File("mended.json")));
    TFitWorld again;
    QVERIFY(again.model->ImportPublicTable(w.dir.File("mended.json")));
    const TFitFigures mended =
        MeasureFit(again.model->Table().Spots(), w.truth, again.model->FKyoshinSite());
    QVERIFY2(mended.Exact >= f.Exact - 2, qPrintable(FiguresText(mended)));
    m.Undo();
    QVERIFY(Snapshot(m.Table().Spots()) == imported);
}

void TstAutoFitModel::operatorWorkStays() {
    TFitWorld w;
    TVarneloModel& m = *w.model;
    m.AutoFit();
    // The operator switches off a station the fit switched on, moves another, that stands
    // alone, off its dot (which stays free within its reach), and switches one on that has no
    // dot.
    const TDotImage dots(m.Images().BaseBitmap);
    auto alone = [&](const TKDataRec& s) {
        for (auto* r : m.Table())
            if (r != &s && r->Active && std::abs(r->XPos - s.XPos) <= 5 &&
                std::abs(r->YPos - s.YPos) <= 5)
                return false;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if ((dx || dy) && dots.IsCandidate(s.XPos + dx, s.YPos + dy))
                    return false;
        return dots.IsCandidate(s.XPos, s.YPos);
    };
    const TKDataRec *off = nullptr, *moved = nullptr, *on = nullptr;
    for (auto* r : m.Table()) {
        if (!r->Active || DisplayRowShift(*r, m.FKyoshinSite()) != 0)
            continue;
        if (!off && r->Enabled && r->OffX == 0)
            off = r;
        else if (!moved && r->Enabled && r->OffX == 0 && r->OffY == 0 && alone(*r))
            moved = r;
        else if (!on && !r->Enabled)
            on = r;
    }
    QVERIFY(off && moved && on);
    QCOMPARE(off->PixelSource, psComputed);
    m.SwitchSpot(off);
    QCOMPARE(off->PixelSource, psOperator);
    m.Undo();
    QCOMPARE(off->PixelSource, psComputed);
    QVERIFY(off->Enabled);
    m.Redo();
    QCOMPARE(off->PixelSource, psOperator);
    m.BeginDotEdit(moved);
    QVERIFY(m.MoveEditingDot(1, 0));
    QVERIFY(m.MoveEditingDot(1, 0));
    m.EndDotEdit();
    m.SwitchSpot(on);
    const std::vector<TKDataRec> before = Snapshot(m.Table().Spots());
    w.view.Reset();
    m.AutoFit();
    QVERIFY(w.view.Errors.isEmpty());
    // Only the fit's own marks of them may change.
    const auto work = [](TKDataRec r) {
        r.FitDoubt = r.FitSure = false;
        r.FitRisk = 0;
        return r;
    };
    for (const TKDataRec* r : {off, moved, on}) {
        QCOMPARE(work(*r), work(before[size_t(r->Index)]));
        // Anchors now: the fit placed none of them.
        QVERIFY(!r->FitSure);
    }
    // The moved one's dot is gone from its pixel while the dot it left lies free: marked.
    QVERIFY(moved->FitDoubt);
    QVERIFY(!off->FitDoubt);
    QVERIFY2(w.view.Messages.value(0).contains("(点の見えない "),
             qPrintable(w.view.Messages.value(0)));
}

void TstAutoFitModel::severalImages() {
    std::vector<TDotTruth> truth = ReadDotPixels(DotPixelsPath());
    const std::vector<QImage> images =
        MakeSequenceImages(QImage(DemoServerDir() + "/map/acmap_s.png"), truth, TSequence());
    TFitWorld w(1, &images[0]);
    TVarneloModel& m = *w.model;
    QCOMPARE(m.FitImages().size(), size_t(1));
    for (size_t i = 1; i < images.size(); ++i) {
        const QString file = w.dir.File(QString("more%1.png").arg(i));
        images[i].save(file, "PNG");
        QVERIFY(m.AddFitImage(file));
    }
    m.AutoFit();
    QVERIFY2(w.view.Messages.value(0).endsWith(", 画像 6 枚"),
             qPrintable(w.view.Messages.value(0)));
    // The goals are 97 % exact, 98 % recall and 99.5 % precision; the floors are what the fit
    // reaches (README).
    const TFitFigures f = MeasureFit(m.Table().Spots(), truth, m.FKyoshinSite());
    QVERIFY2(f.ExactRate() >= 95.5 && f.Recall() >= 97.2 && f.Precision() >= 99.2,
             qPrintable(FiguresText(f)));
    // A switched-on station whose dot the shown map lacks while another image shows it is no
    // station without a dot for the queue.
    const auto onImage = [&](const TKDataRec& r, const QImage& image) {
        return FullDotAt(image, r.XPos + r.OffX,
                         r.YPos + r.OffY + DisplayRowShift(r, m.FKyoshinSite()));
    };
    int lackedByMap = 0;
    for (const auto* r : m.Table())
        lackedByMap += r->Active && r->Enabled && !onImage(*r, m.Images().BaseBitmap) &&
                       std::any_of(images.begin(), images.end(),
                                   [&](const QImage& i) { return onImage(*r, i); });
    QVERIFY(lackedByMap > 0);
    for (const TReviewItem& item : m.ReviewItems())
        if (item.Reason == TReviewReason::NoDot)
            for (const QImage& i : images)
                QVERIFY(!onImage(*m.Table()[item.Index], i));
    // "再取得" adds one; the oldest go past the limit; a new start forgets them.
    for (int i = 0; i < TVarneloModel::FitImageLimit; ++i)
        m.FetchImageAgain();
    QCOMPARE(m.FitImages().size(), size_t(TVarneloModel::FitImageLimit));
    // A file beyond the limit is refused and pushes nothing out.
    const std::vector<QImage> full = m.FitImages();
    w.view.Reset();
    QVERIFY(!m.AddFitImage(w.dir.File("more1.png")));
    QCOMPARE(w.view.Errors,
             QStringList{QStringLiteral("自動補正の画像の追加: \"%1\" は読みません。自動補正が"
                                        "読む画像は 12 枚までで、すでに 12 枚あります")
                             .arg(w.dir.File("more1.png"))});
    QVERIFY(m.FitImages() == full);
    w.Start(1);
    QCOMPARE(w.model->FitImages().size(), size_t(1));
    // A file that is no image adds nothing and says why.
    w.dir.Write("bad.png", "\x89PNG not really");
    QVERIFY(!w.model->AddFitImage(w.dir.File("bad.png")));
    QVERIFY(!w.view.Errors.isEmpty());
    QCOMPARE(w.model->FitImages().size(), size_t(1));
}

void TstAutoFitModel::refusesNoMap_data() {
    QTest::addColumn<QImage>("image");
    QTest::addColumn<bool>("second"); // the bad one comes second, after the demo's
    QTest::addColumn<QString>("message");
    const QImage noise = NoiseImage(99u);
    QImage red(MapWidth, MapHeight, QImage::Format_ARGB32);
    red.fill(0xFFFF0000);
    QTest::newRow("noise") << noise << false
                           << "自動補正: この画像はモニタの地図になりません: 画素の "
                              "99 % が背景と違うため、点を描いたモニタの地図ではありません";
    QTest::newRow("one colour") << red << false
                                << "自動補正: この画像はモニタの地図になりません: "
                                   "点が 0 個しかなく、モニタの地図としては少なすぎます";
    QTest::newRow("noise second")
        << noise << true
        << "自動補正: 2 枚中 2 枚目の画像はモニタの地図になりません: 画素の 99 % が"
           "背景と違うため、点を描いたモニタの地図ではありません";
}

void TstAutoFitModel::refusesNoMap() {
    QFETCH(QImage, image);
    QFETCH(bool, second);
    QFETCH(QString, message);
    std::unique_ptr<TFitWorld> w;
    if (second) {
        w = std::make_unique<TFitWorld>();
        image.save(w->dir.File("bad.png"), "PNG");
        QVERIFY(w->model->AddFitImage(w->dir.File("bad.png")));
    } else {
        w = std::make_unique<TFitWorld>(1, &image);
    }
    TVarneloModel& m = *w->model;
    const std::vector<TKDataRec> before = Snapshot(m.Table().Spots());
    const TCalibrationTexts boxes = m.Table().CalibrationTexts();
    const bool dirty = m.FDirty();
    m.AutoFit();
    QCOMPARE(w->view.Errors.size(), 1);
    QVERIFY2(w->view.Errors[0].startsWith(message), qPrintable(w->view.Errors[0]));
    QVERIFY(Snapshot(m.Table().Spots()) == before);
    QCOMPARE(m.Table().CalibrationTexts().X0, boxes.X0);
    QCOMPARE(m.FDirty(), dirty);
    QVERIFY(!m.FProcessing());
    QVERIFY(!w->dir.Exists(TVarneloModel::CalibrationFileName));
}

void TstAutoFitModel::wildPixels() {
    // Pixels at the ends of the range, as a public table once gave them: the fit runs and
    // keeps them (the sanitizer run checks the sums).
    TFitWorld w;
    TVarneloModel& m = *w.model;
    EditTable(m, [](TSpotTable& t) {
        for (int i = 0; i < 4; ++i) {
            TKDataRec& r = t.Record(*t[i * 100]);
            r.XPos = r.YPos = i % 2 ? INT32_MIN : INT32_MAX;
            r.OffX = r.OffY = i % 2 ? INT32_MIN : INT32_MAX;
            r.Enabled = true;
            r.PixelSource = i < 2 ? psPublicTable : psComputed;
        }
    });
    m.AutoFit();
    QVERIFY2(w.view.Errors.isEmpty(), qPrintable(w.view.Errors.join("\n")));
    QCOMPARE(m.Table()[0]->XPos, INT32_MAX);
    QCOMPARE(m.Table()[100]->OffY, INT32_MIN);
}

void TstAutoFitModel::storedCalibration() {
    TFitWorld w;
    QVERIFY(!w.dir.Exists(TVarneloModel::CalibrationFileName));
    w.model->AutoFit();
    const TCalibrationTexts fitted = w.model->Table().CalibrationTexts();
    QVERIFY(fitted.X0 != TCalibrationTexts().X0);
    QVERIFY(fitted.X0.contains(QRegularExpression("^\\d+\\.\\d{4}$")));
    QCOMPARE(w.dir.Read(TVarneloModel::CalibrationFileName),
             QString("[Calibration]\r\nX0=%1\r\nY0=%2\r\nX1=%3\r\nY1=%4\r\nOFF_Y=%5\r\n")
                 .arg(fitted.X0, fitted.Y0, fitted.X1, fitted.Y1, fitted.OffY)
                 .toLatin1());
    // Undoing the fit undoes the stored boxes too; redoing it stores them again.
    const QByteArray stored = w.dir.Read(TVarneloModel::CalibrationFileName);
    w.model->Undo();
    QCOMPARE(w.model->Table().CalibrationTexts().X0, TCalibrationTexts().X0);
    const TCalibrationTexts d;
    QCOMPARE(w.dir.Read(TVarneloModel::CalibrationFileName),
             QString("[Calibration]\r\nX0=%1\r\nY0=%2\r\nX1=%3\r\nY1=%4\r\nOFF_Y=%5\r\n")
                 .arg(d.X0, d.Y0, d.X1, d.Y1, d.OffY)
                 .toLatin1());
    w.model->Redo();
    QCOMPARE(w.dir.Read(TVarneloModel::CalibrationFileName), stored);
    QVERIFY(w.view.Errors.isEmpty());
    // The next start begins with them, and shows them in the boxes; "再計算" works on them as
    // on any boxes.
    TRecorder view;
    TVarneloModel next(view, w.dir.Path());
    next.Create();
    QVERIFY(view.Errors.isEmpty());
    QCOMPARE(view.CalibrationRefreshes, 1);
    QCOMPARE(next.Table().CalibrationTexts().X0, fitted.X0);
    QCOMPARE(next.Table().CalibrationTexts().OffY, fitted.OffY);
    QCOMPARE(next.Table().Calibration().OrgKeido, w.model->Table().Calibration().OrgKeido);
    QCOMPARE(next.Table().CalibrationTexts().OffX, TCalibrationTexts().OffX);
    // A stored file that makes no calibration is named, and the defaults stay.
    w.dir.Write(TVarneloModel::CalibrationFileName, "[Calibration]\r\nX0=abc\r\n");
    TRecorder view2;
    TVarneloModel broken(view2, w.dir.Path());
    broken.Create();
    QCOMPARE(view2.Errors.size(), 1);
    QVERIFY2(view2.Errors[0].contains("Calibration.ini") && view2.Errors[0].contains("「abc」"),
             qPrintable(view2.Errors[0]));
    QCOMPARE(broken.Table().CalibrationTexts().X0, TCalibrationTexts().X0);
}

void TstAutoFitModel::commandLineImportThenFit() {
    TTestDir dir;
    std::vector<TDotTruth> truth;
    MakeWorld(dir, StandardVariants()[0], truth);
    dir.Write("public.json", PublicTableOf(truth, 0.1, 7, 2));
    const TCliRun r = RunCli({"--dir", dir.Path(), "new", "--import-json", dir.File("public.json"),
                              "--fit", "--save", "--yes"});
    QCOMPARE(r.code, 0);
    const QRegularExpressionMatch matched =
        QRegularExpression("インポート: 一致 (\\d+),").match(r.err);
    QVERIFY2(matched.hasMatch(), qPrintable(r.err));
    // Every imported station is an anchor, and the boxes come from them.
    QVERIFY2(r.err.contains(", 固定 " + matched.captured(1) + " 点 (") &&
                 r.err.contains(", 座標変換は固定点から\n"),
             qPrintable(r.err));
    QVERIFY(dir.Exists("Kansokuten.dat"));
    QVERIFY(dir.Exists(TVarneloModel::CalibrationFileName));
}

void TstAutoFitModel::commandLineImages_data() {
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("expected"); // in stderr
    QTest::newRow("two files") << QStringList{"--fit", "--fit-image", "@/more.png", "--fit-image",
                                              "@/more.png"}
                               << 0 << ", 画像 3 枚";
    QTest::newRow("fetched") << QStringList{"--fit", "--fit-images", "4"} << 0 << ", 画像 4 枚";
    QTest::newRow("both") << QStringList{"--fit", "--fit-images", "2", "--fit-image", "@/more.png"}
                          << 0 << ", 画像 3 枚";
    QTest::newRow("no file") << QStringList{"--fit", "--fit-image", "@/missing.png"} << 1
                             << "missing.png";
    QTest::newRow("without --fit")
        << QStringList{"--fit-image", "@/more.png"} << 2 << "go with --fit";
    QTest::newRow("too many") << QStringList{"--fit", "--fit-images", "13"} << 2 << "from 1 to 12";
    QTest::newRow("no number") << QStringList{"--fit", "--fit-images", "x"} << 2 << "from 1 to 12";
}

void TstAutoFitModel::commandLineImages() {
    QFETCH(QStringList, extra);
    QFETCH(int, code);
    QFETCH(QString, expected);
    TTestDir dir;
    std::vector<TDotTruth> truth;
    MakeWorld(dir, StandardVariants()[0], truth);
    QVERIFY(QFile::copy(dir.File("variant.png"), dir.File("more.png")));
    QStringList args{"--dir", dir.Path(), "new"};
    for (const QString& a : extra)
        args << QString(a).replace("@", dir.Path());
    const TCliRun r = RunCli(args);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(expected), qPrintable(r.err));
    // A fit on fewer images than asked for does not run.
    if (code != 0)
        QVERIFY(!r.err.contains("自動補正: "));
}

QTEST_GUILESS_MAIN(TstAutoFitModel)
#include "tst_autofitmodel.moc"
