// The new-table road without network, one redraw next to a plain image copy, and the two
// spot-table files next to a plain write and read of a file of the same size. The closing
// table gives each figure against its goal.

#include "NullView.h"
#include "model/TVarneloModel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

namespace {

// A program directory holding the demo's station lists and a site that serves its image.
struct TDemo {
    QTemporaryDir dir;
    TNullView view;
    std::unique_ptr<TVarneloModel> model;

    TDemo() {
        const QString server = QStringLiteral(VARNELO_SOURCE_DIR "/data/demo/server");
        QFile::copy(server + "/kyoshin/pubdata/kik/sitedb/sitepub_kik_sj.csv",
                    dir.filePath("sitepub_kik_sj.csv"));
        QFile::copy(server + "/kyoshin/pubdata/knet/sitedb/sitepub_knet_sj.csv",
                    dir.filePath("sitepub_knet_sj.csv"));
        QFile ini(dir.filePath("Kyoshin.ini"));
        ini.open(QIODevice::WriteOnly);
        const QByteArray url = QUrl::fromLocalFile(server + "/map/acmap_s.png").toEncoded();
        for (int i = 1; i <= 3; ++i)
            ini.write("[Site_" + QByteArray::number(i) + "]\nImageFile=" + url +
                      "\nImageType=png\n");
        ini.close();
        model = std::make_unique<TVarneloModel>(view, dir.path());
        model->Create();
        model->DownloadKyoshinData();
    }
    // The table as the new-table road leaves it.
    void MakeTable() {
        model->AddDataToList();
        model->RedrawMap(false);
        model->CheckSpotList();
        model->RedrawMap(true);
        model->RunUndoable(QStringLiteral("complete"),
                           [](TSpotTable& table) { table.SetT100Proccessed(true); });
    }
};

void BM_CopyImage(benchmark::State& state) {
    QImage src(MapWidth, MapHeight, QImage::Format_ARGB32);
    src.fill(0xFF123456);
    QImage dst(MapWidth, MapHeight, QImage::Format_ARGB32);
    for (auto _ : state) {
        std::memcpy(dst.bits(), src.constBits(), size_t(src.sizeInBytes()));
        benchmark::DoNotOptimize(dst.bits());
    }
}
BENCHMARK(BM_CopyImage);

void BM_NewTableRoad(benchmark::State& state) {
    TDemo demo;
    TVarneloModel& m = *demo.model;
    for (auto _ : state) {
        m.AddDataToList();
        m.RedrawMap(false);
        m.CheckSpotList();
        m.RedrawMap(true);
        benchmark::DoNotOptimize(m.Table().Count());
    }
    state.counters["spots"] = m.Table().Count();
}
BENCHMARK(BM_NewTableRoad)->Unit(benchmark::kMillisecond);

void BM_RedrawMap(benchmark::State& state) {
    TDemo demo;
    TVarneloModel& m = *demo.model;
    demo.MakeTable();
    for (auto _ : state) {
        m.RedrawMap(true);
        benchmark::DoNotOptimize(m.Images().DisplayBitmap.constBits());
    }
    state.counters["spots"] = m.Table().Count();
}
BENCHMARK(BM_RedrawMap);

// Both saves end with fsync and the plain write does too: a table on disk must survive a
// power cut, so that is the cost of any write of it.
void BM_SaveData(benchmark::State& state) {
    TDemo demo;
    demo.MakeTable();
    for (auto _ : state)
        demo.model->SaveData();
    state.counters["bytes"] = double(QFileInfo(demo.model->AppFile("Kansokuten.dat")).size());
}
BENCHMARK(BM_SaveData)->Unit(benchmark::kMicrosecond);

void BM_LoadData(benchmark::State& state) {
    TDemo demo;
    demo.MakeTable();
    demo.model->SaveData();
    for (auto _ : state) {
        demo.model->EmptyTable();
        demo.model->LoadData();
        benchmark::DoNotOptimize(demo.model->Table().Count());
    }
    state.counters["spots"] = demo.model->Table().Count();
}
BENCHMARK(BM_LoadData)->Unit(benchmark::kMicrosecond);

QByteArray TableSizedBytes() {
    TDemo demo;
    demo.MakeTable();
    demo.model->SaveData();
    QFile f(demo.model->AppFile("Kansokuten.dat"));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void BM_PlainWrite(benchmark::State& state) {
    const QByteArray bytes = TableSizedBytes();
    QTemporaryDir dir;
    const QString path = dir.filePath("plain.dat");
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
        f.flush();
        ::fsync(f.handle());
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMicrosecond);

void BM_PlainRead(benchmark::State& state) {
    const QByteArray bytes = TableSizedBytes();
    QTemporaryDir dir;
    const QString path = dir.filePath("plain.dat");
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    for (auto _ : state) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(f.readAll().size());
    }
    state.counters["bytes"] = double(bytes.size());
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMicrosecond);

// Passes every report to the reporter that the library's own flags chose (--benchmark_format,
// --benchmark_color ...) and keeps the time of each benchmark for the closing table.
class TGoalReporter : public benchmark::BenchmarkReporter {
public:
    explicit TGoalReporter(benchmark::BenchmarkReporter& out) : m_out(out) {}
    bool ReportContext(const Context& context) override { return m_out.ReportContext(context); }
    void Finalize() override { m_out.Finalize(); }
    // The table only follows the console's: JSON and CSV stay what their readers parse.
    bool ShowsGoals() const { return dynamic_cast<benchmark::ConsoleReporter*>(&m_out); }

    void ReportRuns(const std::vector<Run>& runs) override {
        // With --benchmark_repetitions the median stands for the benchmark.
        for (const Run& r : runs)
            if ((r.run_type == Run::RT_Iteration && r.iterations > 0 &&
                 !m_ns.count(r.run_name.function_name)) ||
                (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median"))
                m_ns[r.run_name.function_name] =
                    r.GetAdjustedRealTime() *
                    benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                    benchmark::GetTimeUnitMultiplier(r.time_unit);
        m_out.ReportRuns(runs);
    }
    void PrintGoals() const {
        auto ns = [&](const char* name) {
            const auto it = m_ns.find(name);
            return it == m_ns.end() ? -1.0 : it->second;
        };
        std::printf("\nGoals (this run; reference: before the work)\n");
        if (ns("BM_NewTableRoad") > 0)
            std::printf("  new-table road                %8.2f ms    goal <= 3 ms      (12.9 ms)\n",
                        ns("BM_NewTableRoad") / 1e6);
        if (ns("BM_RedrawMap") > 0 && ns("BM_CopyImage") > 0)
            std::printf("  RedrawMap / image copy        %8.2f x     goal <= 2 x       (2.8 x)\n",
                        ns("BM_RedrawMap") / ns("BM_CopyImage"));
        if (ns("BM_SaveData") > 0 && ns("BM_PlainWrite") > 0)
            std::printf("  SaveData / plain write        %8.2f x     goal <= 2 x\n",
                        ns("BM_SaveData") / ns("BM_PlainWrite"));
        if (ns("BM_LoadData") > 0 && ns("BM_PlainRead") > 0)
            std::printf("  LoadData / plain read         %8.2f x     goal <= 2 x\n",
                        ns("BM_LoadData") / ns("BM_PlainRead"));
        if (ns("BM_AutoFitSixImages") > 0)
            std::printf("  fit of six images             %8.2f ms    goal well under 1 s\n",
                        ns("BM_AutoFitSixImages") / 1e6);
        if (ns("BM_UpdateDat") > 0)
            std::printf("  update to today's lists       %8.2f ms    goal well under 1 s\n",
                        ns("BM_UpdateDat") / 1e6);
        if (ns("BM_SaveData") > 0 && ns("BM_LoadData") > 0 && ns("BM_PlainWrite") > 0 &&
            ns("BM_PlainRead") > 0)
            std::printf("  (SaveData + LoadData) / (write + read) %5.2f x  goal <= 2 x\n",
                        (ns("BM_SaveData") + ns("BM_LoadData")) /
                            (ns("BM_PlainWrite") + ns("BM_PlainRead")));
    }

private:
    benchmark::BenchmarkReporter& m_out;
    std::map<std::string, double> m_ns;
};
} // namespace

int main(int argc, char** argv) {
    // The window benchmark needs widgets; without a display they draw offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The library's reporter lives for the whole program.
    TGoalReporter reporter(*benchmark::CreateDefaultDisplayReporter());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.ShowsGoals())
        reporter.PrintGoals();
    benchmark::Shutdown();
    return 0;
}
