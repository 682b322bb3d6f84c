// "自動補正" on the demo table and image, from the state a new table leaves.
// On the 2-core development machine: BM_AutoFit 227 ms, BM_MatchDots 48 ms, BM_DotImage 92 ms,
// BM_FitCalibration 83 ms.

#include "FitImages.h"
#include "NullView.h"
#include "model/TVarneloModel.h"
#include "monitor/AutoFit.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct TFitDemo {
    QTemporaryDir dir;
    TSilentView view;
    TVarneloModel model{view, dir.path()};
    std::vector<TKDataRec> made;
    TCalibrationTexts boxes;

    TFitDemo() {
        MakeFitDir(dir.path(), DemoServerDir() + "/map/acmap_s.png");
        model.Create();
        model.CreateDat();
        for (auto* r : model.Table())
            made.push_back(*r);
        boxes = model.Table().CalibrationTexts();
    }
    void Restore() {
        model.RunUndoable(QStringLiteral("restore"),
                          [this](TSpotTable& table) { table.ApplyFitSpots(made); });
        model.SetCalibrationTexts(boxes);
        model.Recalc();
    }
};

// Each iteration fits the table as it was made; the restoring is not timed.
void RunFits(benchmark::State& state, TFitDemo& demo) {
    for (auto _ : state) {
        state.PauseTiming();
        demo.Restore();
        state.ResumeTiming();
        demo.model.AutoFit();
        benchmark::DoNotOptimize(demo.model.Table()[0]->OffX);
    }
}

void BM_AutoFit(benchmark::State& state) {
    TFitDemo demo;
    RunFits(state, demo);
    state.counters["spots"] = demo.model.Table().Count();
}
BENCHMARK(BM_AutoFit)->Unit(benchmark::kMillisecond);

// Six images of one quiet period (the same dots, colours wandering, a few missing), from the
// state a new table leaves: the fit reads every one.
void BM_AutoFitSixImages(benchmark::State& state) {
    TFitDemo demo;
    std::vector<TDotTruth> truth = ReadDotPixels(DotPixelsPath());
    const std::vector<QImage> images =
        MakeSequenceImages(QImage(DemoServerDir() + "/map/acmap_s.png"), truth, TSequence());
    demo.model.ClearFitImages();
    for (size_t i = 0; i < images.size(); ++i) {
        const QString file = demo.dir.filePath(QStringLiteral("image%1.png").arg(i));
        images[i].save(file, "PNG");
        demo.model.AddFitImage(file);
    }
    RunFits(state, demo);
    state.counters["images"] = double(demo.model.FitImages().size());
}
BENCHMARK(BM_AutoFitSixImages)->Unit(benchmark::kMillisecond);

void BM_MatchDots(benchmark::State& state) {
    TFitDemo demo;
    const TDotImage dots(demo.model.Images().BaseBitmap);
    TKDataList list = CopyOf(demo.model.Table().Spots());
    for (auto _ : state) {
        const TDotMatching m = MatchDots(list, dots, demo.model.FKyoshinSite(), false);
        benchmark::DoNotOptimize(m.Matches.size());
    }
}
BENCHMARK(BM_MatchDots)->Unit(benchmark::kMillisecond);

// The image read as dots: every blob explained by its fewest covering dots.
void BM_DotImage(benchmark::State& state) {
    TFitDemo demo;
    for (auto _ : state) {
        const TDotImage dots(demo.model.Images().BaseBitmap);
        benchmark::DoNotOptimize(dots.CandidateCount());
    }
}
BENCHMARK(BM_DotImage)->Unit(benchmark::kMillisecond);

void BM_FitCalibration(benchmark::State& state) {
    TFitDemo demo;
    const TDotImage dots(demo.model.Images().BaseBitmap);
    for (auto _ : state) {
        const TCalibrationFit f =
            FitCalibration(demo.model.Table().Spots(), dots, demo.boxes, demo.model.FKyoshinSite());
        benchmark::DoNotOptimize(f.Score);
    }
}
BENCHMARK(BM_FitCalibration)->Unit(benchmark::kMillisecond);
} // namespace
