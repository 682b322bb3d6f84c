// Prints how close the new-table road, and "自動補正" after it, bring the demo table to the
// true dots of image variants made from tests/data/dot-pixels.csv.
//   varnelo-fit-measure [--site 1|2|3 ...] [--limits]   (default: sites 1 and 3)
// --limits also counts the shown stations that no reading of the image alone can place:
// their dot is out of reach, or the image would look the same if another station owned it.

#include "FitImages.h"
#include "model/TVarneloModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <set>

namespace {

QString Figures(const TFitFigures& f) {
    return QStringLiteral("exact %1 %  recall %2 %  precision %3 %")
        .arg(f.ExactRate(), 6, 'f', 2)
        .arg(f.Recall(), 6, 'f', 2)
        .arg(f.Precision(), 6, 'f', 2);
}
// A nearness order like the fit's prior: fewer steps first, a diagonal before two straight.
int Steps(int dx, int dy) {
    return std::abs(dx) > 2 || std::abs(dy) > 2 ? 1000
                                                : 2 * (std::abs(dx) + std::abs(dy)) - (dx && dy);
}

struct TLimits {
    int OutOfReach = 0;
    int NotShownRival = 0; // a not-shown station within reach is at least as near the dot
    int Swap = 0;          // two shown stations would be at least as near each other's dot
    int Any = 0;
};

// Counted on the table's own pixels (after the fit's calibration), against the truth.
TLimits MeasureLimits(const TKDataList& list, const std::vector<TDotTruth>& truth, int site) {
    struct TSt {
        int X, Y;
        const TDotTruth* Dot;
    };
    std::vector<TSt> st;
    std::set<const TDotTruth*> used;
    for (const auto& spot : list) {
        if (!spot->Active)
            continue;
        const TDotTruth* dot = nullptr;
        for (const TDotTruth& d : truth)
            if (!used.count(&d) && d.Kind == spot->KMType && d.SKeido == spot->SKeido &&
                d.SIdo == spot->SIdo) {
                dot = &d;
                break;
            }
        if (dot)
            used.insert(dot);
        st.push_back({spot->XPos, spot->YPos + DisplayRowShift(*spot, site), dot});
    }
    TLimits l;
    for (size_t i = 0; i < st.size(); ++i) {
        const TDotTruth* d = st[i].Dot;
        if (!d)
            continue;
        const int own = Steps(d->X - st[i].X, d->Y - st[i].Y);
        bool out = own >= 1000, rival = false, swap = false;
        for (size_t j = 0; j < st.size() && !out; ++j) {
            if (j == i || std::abs(st[j].X - d->X) > 2 || std::abs(st[j].Y - d->Y) > 2)
                continue;
            const int other = Steps(d->X - st[j].X, d->Y - st[j].Y);
            if (!st[j].Dot)
                rival = rival || other <= own;
            else {
                const TDotTruth* e = st[j].Dot;
                const int back = Steps(e->X - st[i].X, e->Y - st[i].Y);
                swap = swap ||
                       (back < 1000 && other + back <= own + Steps(e->X - st[j].X, e->Y - st[j].Y));
            }
        }
        l.OutOfReach += out;
        l.NotShownRival += rival;
        l.Swap += swap;
        l.Any += out || rival || swap;
    }
    return l;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QList<int> sites;
    const QStringList args = app.arguments().mid(1);
    const bool limits = args.contains(QStringLiteral("--limits"));
    for (qsizetype i = 0; i + 1 < args.size(); i += 2)
        if (args[i] == "--site")
            sites.append(args[i + 1].toInt());
    if (sites.isEmpty())
        sites = {1, 3};
    QTextStream out(stdout);
    const QImage demo(DemoServerDir() + QStringLiteral("/map/acmap_s.png"));
    const std::vector<TDotTruth> all = ReadDotPixels(DotPixelsPath());
    for (int site : sites) {
        for (const TImageVariant& v : StandardVariants()) {
            QTemporaryDir dir;
            std::vector<TDotTruth> truth = all;
            const QImage img = MakeVariantImage(demo, truth, v);
            img.save(dir.filePath("variant.png"), "PNG");
            MakeFitDir(dir.path(), dir.filePath("variant.png"));
            TSilentView view;
            TVarneloModel model(view, dir.path());
            model.Create();
            model.SiteButton = site - 1;
            model.CreateDat();
            const TFitFigures road = MeasureFit(model.KDataList, truth, model.FKyoshinSite);
            QElapsedTimer timer;
            timer.start();
            model.AutoFit();
            const qint64 ms = timer.elapsed();
            const TFitFigures fit = MeasureFit(model.KDataList, truth, model.FKyoshinSite);
            out << "site " << site << ", " << v.Name << " (" << fit.Shown << " shown)\n"
                << "  road: " << Figures(road) << "\n"
                << "  fit:  " << Figures(fit) << "  " << ms << " ms\n"
                << "  " << view.Last << "  boxes " << model.CalibrationTexts.X0 << " "
                << model.CalibrationTexts.Y0 << " " << model.CalibrationTexts.X1 << " "
                << model.CalibrationTexts.Y1 << " " << model.CalibrationTexts.OffY << "\n";
            if (limits) {
                const TLimits l = MeasureLimits(model.KDataList, truth, model.FKyoshinSite);
                out << "  limits: " << l.Any
                    << " shown stations that the image alone cannot place (out of reach "
                    << l.OutOfReach << ", a not-shown station as near " << l.NotShownRival
                    << ", a swap as near " << l.Swap << "): the image alone places at most "
                    << QString::number(100.0 * (fit.Shown - l.Any) / fit.Shown, 'f', 2) << " %\n";
            }
        }
    }
    return 0;
}
