// Prints how close the new-table road, and "自動補正" after it, bring the demo table to the
// true dots of image variants made from ../shared/data/demo/dot-pixels.csv.
//   varnelo-fit-measure [--site 1|2|3 ...]   (default: sites 1 and 3)

#include "FitImages.h"
#include "TVarneloModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

QString Figures(const TFitFigures& f) {
    return QStringLiteral("exact %1 %  recall %2 %  precision %3 %")
        .arg(f.ExactRate(), 6, 'f', 2)
        .arg(f.Recall(), 6, 'f', 2)
        .arg(f.Precision(), 6, 'f', 2);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QList<int> sites;
    const QStringList args = app.arguments().mid(1);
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
        }
    }
    return 0;
}
