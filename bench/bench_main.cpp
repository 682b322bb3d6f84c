// The new-table road without network, and one redraw, each next to a plain image copy.

#include "NullView.h"
#include "TVarneloModel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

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
        benchmark::DoNotOptimize(m.KDataList.Count());
    }
    state.counters["spots"] = m.KDataList.Count();
}
BENCHMARK(BM_NewTableRoad)->Unit(benchmark::kMillisecond);

void BM_RedrawMap(benchmark::State& state) {
    TDemo demo;
    TVarneloModel& m = *demo.model;
    m.AddDataToList();
    m.RedrawMap(false);
    m.CheckSpotList();
    for (auto _ : state) {
        m.RedrawMap(true);
        benchmark::DoNotOptimize(m.Images.DisplayBitmap.constBits());
    }
    state.counters["spots"] = m.KDataList.Count();
}
BENCHMARK(BM_RedrawMap);
} // namespace

int main(int argc, char** argv) {
    // The window benchmark needs widgets; without a display they draw offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
