// The review queue of the demo table after "自動補正": the window counts it ("要確認 N") at every
// repaint of the map, so it must cost little next to a redraw (tens of microseconds).

#include "NullView.h"
#include "model/TVarneloModel.h"

#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
struct TFittedDemo {
    QTemporaryDir dir;
    TNullView view;
    std::unique_ptr<TVarneloModel> model;

    TFittedDemo() {
        QProcess::execute(QStringLiteral(VARNELO_SOURCE_DIR "/scripts/make-demo"),
                          {dir.path(), QStringLiteral(VARNELO_BIN_DIR)});
        model = std::make_unique<TVarneloModel>(view, dir.path());
        model->Create();
        model->CreateDat();
        model->AutoFit();
    }
};

void BM_ReviewQueue(benchmark::State& state) {
    static TFittedDemo demo;
    if (demo.model->Table().IsEmpty()) {
        state.SkipWithError("the demo table was not made");
        return;
    }
    size_t n = 0;
    for (auto _ : state) {
        n = demo.model->ReviewItems().size();
        benchmark::DoNotOptimize(n);
    }
    state.counters["stations"] = double(n);
}
BENCHMARK(BM_ReviewQueue)->Unit(benchmark::kMicrosecond);
} // namespace
