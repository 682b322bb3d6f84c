// "Kansokuten.datを今日のリストで更新" on the demo, the station lists and the image read from
// files (file://), so that the figure holds no network: last month's table is the demo's new
// table less every tenth station.

#include "FitImages.h"
#include "NullView.h"
#include "core/SpotFiles.h"
#include "core/TableUpdate.h"
#include "core/TextFile.h"
#include "model/TVarneloModel.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct TUpdateDemo {
    QTemporaryDir dir;
    TKDataList today;
    TKDataList lastMonth;

    TUpdateDemo() {
        MakeFitDir(dir.path(), DemoServerDir() + "/map/acmap_s.png");
        TSilentView view;
        TVarneloModel model(view, dir.path());
        model.Create();
        model.CreateDat();
        int i = 0;
        for (auto* r : model.Table()) {
            today.Add(std::make_unique<TKDataRec>(*r));
            if (++i % 10 != 0)
                lastMonth.Add(std::make_unique<TKDataRec>(*r));
        }
        WriteFileAtomic(dir.filePath("Kansokuten.dat"), MakeDataFile(lastMonth));
    }
};

// The whole workflow: the table read, the lists and the image read and imported, detection,
// the carry, the undo step. A model is made for each run (one start per run).
void BM_UpdateDat(benchmark::State& state) {
    TUpdateDemo demo;
    for (auto _ : state) {
        state.PauseTiming();
        TSilentView view;
        auto model = std::make_unique<TVarneloModel>(view, demo.dir.path());
        model->Create();
        state.ResumeTiming();
        if (!model->UpdateDat())
            state.SkipWithError("the update failed");
        benchmark::DoNotOptimize(model->Table().Count());
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    state.counters["spots"] = demo.today.Count();
}
BENCHMARK(BM_UpdateDat)->Unit(benchmark::kMillisecond);

// The matching and carrying alone, on copies of today's spots.
void BM_CarryTable(benchmark::State& state) {
    TUpdateDemo demo;
    for (auto _ : state) {
        state.PauseTiming();
        TKDataList today;
        for (auto* r : demo.today)
            today.Add(std::make_unique<TKDataRec>(*r));
        state.ResumeTiming();
        const TTableUpdate u = CarryTable(demo.lastMonth, today);
        benchmark::DoNotOptimize(u.New);
    }
}
BENCHMARK(BM_CarryTable)->Unit(benchmark::kMillisecond);

} // namespace
