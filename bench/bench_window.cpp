// The main window from construction to its first paint, on the offscreen platform.

#include "app/TVarneloForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {
// Times the main window from construction to its first paint event: an event filter on the form
// notes the paint while the benchmark pumps the event loop.
class TFirstPaint : public QObject {
public:
    bool Painted = false;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            Painted = true;
        // False passes the event on, so the form still handles it.
        return false;
    }
};

void BM_WindowToFirstPaint(benchmark::State& state) {
    QTemporaryDir dir;
    for (auto _ : state) {
        TVarneloForm form(dir.path());
        form.CreateDialogs();
        TFirstPaint paint;
        form.installEventFilter(&paint);
        form.show();
        QElapsedTimer limit;
        limit.start();
        // Without a paint event the wait ends after 5 seconds and the run is reported as an error.
        while (!paint.Painted && limit.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!paint.Painted)
            state.SkipWithError("the window was never painted");
        form.removeEventFilter(&paint);
    }
}
BENCHMARK(BM_WindowToFirstPaint)->Unit(benchmark::kMillisecond);
} // namespace
