// One undo step on the demo table (what each arrow press and each switch costs), an import of
// the public station table of every demo station, and an export over that file.

#include "model/TVarneloModel.h"
#include "monitor/PublicStations.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
class TQuietView : public IFormView {
public:
    void ShowMessage(const QString&) override {}
    bool AskYesNo(const QString&) override { return true; }
    void SetButtonEnabled(TFormButton, bool) override {}
    void SetListRowCount(int) override {}
    void SetStatusText(const QString&) override {}
};

// The 1,749 stations of the demo's station lists, imported into a table.
struct TDemoLists {
    QTemporaryDir dir;
    TQuietView view;
    TVarneloModel model{view, dir.path()};
    TDemoLists() {
        const QString sitedb =
            QStringLiteral(VARNELO_SOURCE_DIR "/data/demo/server/kyoshin/pubdata");
        QFile::copy(sitedb + "/kik/sitedb/sitepub_kik_sj.csv", dir.filePath("sitepub_kik_sj.csv"));
        QFile::copy(sitedb + "/knet/sitedb/sitepub_knet_sj.csv",
                    dir.filePath("sitepub_knet_sj.csv"));
        model.Create();
        model.AddDataToList();
    }
};

void BM_UndoStepOfOneSwitch(benchmark::State& state) {
    TDemoLists demo;
    TVarneloModel& m = demo.model;
    int i = 0;
    for (auto _ : state) {
        const int k = i++ % m.Table().Count();
        m.RunUndoable(QStringLiteral("switch"), [k](TSpotTable& t) {
            TKDataRec& r = *t.Records()[k];
            r.Enabled = !r.Enabled;
        });
    }
    state.counters["spots"] = m.Table().Count();
}
BENCHMARK(BM_UndoStepOfOneSwitch)->Unit(benchmark::kMicrosecond);

void BM_ImportPublicTable(benchmark::State& state) {
    TDemoLists demo;
    const QString file = demo.dir.filePath("intensity-points.json");
    TKDataList list = CopyOf(demo.model.Table().Spots());
    for (auto* r : list)
        r->Enabled = true;
    ExportPublicTableFile(file, demo.dir.path(), list);
    for (auto _ : state)
        benchmark::DoNotOptimize(ImportPublicTableFile(file, demo.dir.path(), list));
    state.counters["spots"] = demo.model.Table().Count();
}
BENCHMARK(BM_ImportPublicTable)->Unit(benchmark::kMillisecond);

// The export over an existing file of every station: read, update, write atomically.
void BM_ExportPublicTableOverFile(benchmark::State& state) {
    TDemoLists demo;
    const QString file = demo.dir.filePath("intensity-points.json");
    TKDataList list = CopyOf(demo.model.Table().Spots());
    for (auto* r : list)
        r->Enabled = true;
    ExportPublicTableFile(file, demo.dir.path(), list);
    int i = 0;
    for (auto _ : state) {
        // One pixel changes each time, so that every run writes a different file.
        list[i++ % list.Count()]->XPos ^= 1;
        benchmark::DoNotOptimize(ExportPublicTableFile(file, demo.dir.path(), list));
    }
    state.counters["spots"] = demo.model.Table().Count();
}
BENCHMARK(BM_ExportPublicTableOverFile)->Unit(benchmark::kMillisecond);
} // namespace
