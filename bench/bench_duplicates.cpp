// The duplicate check on the demo table, hashed, next to one run of the plain list scan that
// it replaces. Goal: 10 ms at most for the demo's 1,749 spots.

#include "NullView.h"
#include "model/TVarneloModel.h"
#include "render/DuplicateGroups.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
// The demo's new table, made once: station lists and image over file://, then detection.
struct TDemoTable {
    QTemporaryDir dir;
    TNullView view;
    std::unique_ptr<TVarneloModel> model;

    TDemoTable() {
        QProcess::execute(QStringLiteral(VARNELO_SOURCE_DIR "/scripts/make-demo"),
                          {dir.path(), QStringLiteral(VARNELO_BIN_DIR)});
        model = std::make_unique<TVarneloModel>(view, dir.path());
        model->Create();
        model->CreateDat();
    }
    static TDemoTable& Get() {
        static TDemoTable demo;
        return demo;
    }
};

void RunCheck(benchmark::State& state, const TKDataList& list) {
    if (list.Count() == 0) {
        state.SkipWithError("the demo table was not made");
        return;
    }
    QElapsedTimer clock;
    clock.start();
    const TDuplicateGroups reference = TDuplicateGroups::ByScan(list);
    const double scanMs = double(clock.nsecsElapsed()) / 1e6;

    TDuplicateGroups groups;
    clock.restart();
    for (auto _ : state) {
        groups = TDuplicateGroups(list);
        benchmark::DoNotOptimize(groups.Groups().data());
    }
    const double checkMs = double(clock.nsecsElapsed()) / 1e6 / double(state.iterations());
    if (!(groups == reference))
        state.SkipWithError("the hashed check differs from the list scan");
    state.counters["spots"] = list.Count();
    state.counters["groups"] = double(groups.Groups().size());
    state.counters["scan_ms"] = scanMs;
    state.counters["check_ms"] = checkMs;
    state.counters["speedup"] = scanMs / checkMs;
}

void BM_DuplicateCheck(benchmark::State& state) {
    RunCheck(state, TDemoTable::Get().model->Table().Spots());
}
BENCHMARK(BM_DuplicateCheck)->Unit(benchmark::kMicrosecond);

// Every station switched on, as before detection thins them out: many shared pixels.
void BM_DuplicateCheckAllOn(benchmark::State& state) {
    TKDataList list = CopyOf(TDemoTable::Get().model->Table().Spots());
    std::vector<bool> saved;
    for (auto* s : list) {
        saved.push_back(s->Enabled);
        s->Enabled = true;
    }
    RunCheck(state, list);
    for (int i = 0; i < list.Count(); ++i)
        list[i]->Enabled = saved[size_t(i)];
}
BENCHMARK(BM_DuplicateCheckAllOn)->Unit(benchmark::kMicrosecond);
} // namespace
