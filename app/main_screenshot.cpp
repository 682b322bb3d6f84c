// varnelo-screenshot: pictures of the main window on a demo folder, for the documentation.
//   varnelo-screenshot --dir WORK OUT
// makes a new table in WORK ("新規"), then saves in OUT: the standard view, the zoomed view,
// the duplicate check dialog (when the program has one), a dot being edited, the zoomed
// view again after "自動補正", the review queue at work, that queue resumed after a restart from
// the work file, a larger window, the window maximised on 1920 x 1080, and a window that
// brought that table, as last month's, to today's lists, beside the report of the update; on
// a real screen (not offscreen) also the whole screen.

#include "app/TVarneloForm.h"
#include "core/SpotFiles.h"
#include "core/TextFile.h"
#include "render/SpotPicking.h"
#include "widgets/TUpdateReportForm.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTextStream>
#include <QTimer>

namespace {
QTextStream& Err() {
    static QTextStream err(stderr);
    return err;
}

// Message boxes of the run are closed at once and written to stderr.
void CloseMessageBoxes() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
            Err() << "message: " << box->text() << Qt::endl;
            box->done(QMessageBox::Yes);
        }
}

bool Save(QWidget* w, const QString& path) {
    const bool ok = w->grab().save(path, "PNG");
    Err() << (ok ? "saved " : "could not save ") << path << Qt::endl;
    return ok;
}

void Press(QWidget* target, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
    const QPointF local(at);
    const QPointF global(target->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, mods);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, mods);
    QApplication::sendEvent(target, &release);
}

// A spot on a pixel of its own near Tokyo, where the map is busy.
const TKDataRec* SpotToEdit(const TKDataList& list, int site) {
    const TKDataRec* best = nullptr;
    double bestDistance = 1e9;
    for (auto* s : list) {
        if (!s->Active || !s->Enabled)
            continue;
        const int x = s->XPos + s->OffX;
        const int y = s->YPos + s->OffY + DisplayRowShift(*s, site);
        if (SpotsAt(list, x, y, site).size() != 1)
            continue;
        const double d =
            (s->Keido - 139.70) * (s->Keido - 139.70) + (s->Ido - 35.68) * (s->Ido - 35.68);
        if (d < bestDistance) {
            bestDistance = d;
            best = s;
        }
    }
    return best;
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TVarneloForm::InitApplication();
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3 || args[0] != "--dir") {
        Err() << "usage: varnelo-screenshot --dir WORK OUT" << Qt::endl;
        return 2;
    }
    const QString& work = args[1];
    const QDir out(args[2]);
    if (!QDir().mkpath(out.path()))
        return 2;

    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, &CloseMessageBoxes);
    closer.start(50);

    TVarneloForm form(work);
    form.CreateDialogs();
    form.show();
    QApplication::processEvents();

    form.findChild<QAction*>(QStringLiteral("CreateNewData"))->trigger();
    QApplication::processEvents();
    bool ok = Save(&form, out.filePath(QStringLiteral("main-window.png")));
    // On a real screen (Xvfb, for instance), also the whole screen: where the window lies.
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        QEventLoop wait;
        QTimer::singleShot(300, &wait, &QEventLoop::quit);
        wait.exec();
        const QString path = out.filePath(QStringLiteral("screen.png"));
        const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(path, "PNG");
        Err() << (saved ? "saved " : "could not save ") << path << Qt::endl;
    }

    TVarneloModel& model = form.Model();
    TMapEditor& editor = form.Editor();
    const TKDataRec* spot = SpotToEdit(model.Table().Spots(), model.FKyoshinSite());
    if (!spot) {
        Err() << "no spot to zoom on" << Qt::endl;
        return 1;
    }
    const int sx = spot->XPos + spot->OffX;
    const int sy = spot->YPos + spot->OffY + DisplayRowShift(*spot, model.FKyoshinSite());
    // With its row selected, the zoomed view opens centred on the spot.
    form.SelectRow(spot->Index);
    form.findChild<QAbstractButton*>(QStringLiteral("Button5"))->click();
    QApplication::processEvents();
    ok = Save(&form, out.filePath(QStringLiteral("zoomed-view.png"))) && ok;

    if (QDialog* dialog = form.DuplicateDialog ? form.DuplicateDialog() : nullptr) {
        dialog->show();
        if (auto* check = dialog->findChild<QAbstractButton*>(QStringLiteral("Button1")))
            check->click();
        if (auto* groups = dialog->findChild<QAbstractItemView*>(QStringLiteral("ListView1"));
            groups && groups->model() && groups->model()->rowCount() > 0)
            groups->setCurrentIndex(groups->model()->index(0, 0));
        QApplication::processEvents();
        ok = Save(dialog, out.filePath(QStringLiteral("duplicate-check.png"))) && ok;
        dialog->hide();
    } else {
        Err() << "no duplicate check dialog in this build" << Qt::endl;
    }

    // Shift-click the spot, then move its dot one pixel right.
    QWidget* map = form.findChild<QWidget*>(QStringLiteral("PaintBox1"));
    const QPoint at((sx - editor.View.DispX) * 4 + 1, (sy - editor.View.DispY) * 4 + 1);
    Press(map, at, Qt::LeftButton, Qt::ShiftModifier);
    form.findChild<QAbstractButton*>(QStringLiteral("BtnDotEditRight"))->click();
    QApplication::processEvents();
    if (!model.DotEditing()) {
        Err() << "dot editing did not start" << Qt::endl;
        return 1;
    }
    ok = Save(&form, out.filePath(QStringLiteral("dot-editing.png"))) && ok;

    // End the editing, fit, and show the same spot's surroundings again.
    form.findChild<QAbstractButton*>(QStringLiteral("Button8"))->click();
    form.findChild<QAbstractButton*>(QStringLiteral("BtnAutoFit"))->click();
    QApplication::processEvents();
    const int fx = spot->XPos + spot->OffX;
    const int fy = spot->YPos + spot->OffY + DisplayRowShift(*spot, model.FKyoshinSite());
    editor.View.DispX = std::clamp(fx - 44, 0, MapWidth - MapWidth / 4);
    editor.View.DispY = std::clamp(fy - 50, 0, MapHeight - MapHeight / 4);
    model.RedrawMap(true);
    QApplication::processEvents();
    ok = Save(&form, out.filePath(QStringLiteral("auto-fit.png"))) && ok;

    // The review queue at work, as F3, Enter, Enter and an arrow key leave it: the third
    // station to look at, its dot moved one pixel left.
    editor.StepReview(true);
    editor.AcceptEditing();
    editor.AcceptEditing();
    form.findChild<QAbstractButton*>(QStringLiteral("BtnDotEditLeft"))->click();
    QApplication::processEvents();
    if (!model.DotEditing()) {
        Err() << "the review queue is empty" << Qt::endl;
        return 1;
    }
    ok = Save(&form, out.filePath(QStringLiteral("review-queue.png"))) && ok;

    // Saved as the work file, and opened again in a new window as after a restart: the queue
    // goes on where it was left.
    form.findChild<QAbstractButton*>(QStringLiteral("Button3"))->click();
    QApplication::processEvents();
    {
        TVarneloForm resumed(work);
        resumed.CreateDialogs();
        resumed.show();
        QApplication::processEvents();
        resumed.findChild<QAction*>(QStringLiteral("EditTempData"))->trigger();
        QApplication::processEvents();
        resumed.Editor().StepReview(true);
        QApplication::processEvents();
        if (!resumed.Model().DotEditing()) {
            Err() << "the resumed table has no queue" << Qt::endl;
            return 1;
        }
        ok = Save(&resumed, out.filePath(QStringLiteral("queue-resumed.png"))) && ok;
        resumed.Editor().Button8Click();
    }

    // A larger window: the list and the zoomed map take the room.
    form.resize(1180, 720);
    QApplication::processEvents();
    ok = Save(&form, out.filePath(QStringLiteral("window-large.png"))) && ok;

    // Maximised on a 1920 x 1080 screen: the standard view at twice its size, the list beside.
    form.Editor().Button8Click();
    if (form.Editor().View.Large)
        form.findChild<QAbstractButton*>(QStringLiteral("Button5"))->click();
    form.resize(1920, 1017);
    QApplication::processEvents();
    ok = Save(&form, out.filePath(QStringLiteral("window-maximised.png"))) && ok;
    form.resize(1180, 720);
    QApplication::processEvents();

    // The fitted table as last month's: every 150th station not yet listed, three listed 130 m
    // further north, two that are gone today.
    TKDataList lastMonth;
    int row = 0, moved = 0;
    for (auto* r : model.Table()) {
        TKDataRec s = *r;
        if (++row % 150 == 0)
            continue;
        if (row % 97 == 0 && moved++ < 3) {
            s.Ido = float(s.Ido + 0.0012);
            s.SIdo = NormalizeCoord(QString::number(double(s.Ido), 'f', 4), 7);
        }
        lastMonth.Add(std::make_unique<TKDataRec>(s));
    }
    for (const char* name : {"旧観測点1", "旧観測点2"}) {
        TKDataRec gone = *lastMonth[100];
        gone.Name = QString::fromUtf8(name);
        gone.SKeido = QStringLiteral("131.0000");
        gone.Keido = 131.0f;
        lastMonth.Add(std::make_unique<TKDataRec>(gone));
    }
    WriteFileAtomic(QDir(work).filePath(QStringLiteral("Kansokuten.dat")), MakeDataFile(lastMonth));
    TVarneloForm updated(work);
    updated.CreateDialogs();
    updated.show();
    QApplication::processEvents();
    updated.findChild<QAction*>(QStringLiteral("UpdateData"))->trigger();
    QApplication::processEvents();
    // F3: the first station of the queue, a new one; the zoomed view on it.
    updated.Editor().StepReview(true);
    updated.ShowUpdateReport();
    QApplication::processEvents();
    TUpdateReportForm* report = updated.UpdateReportForm();
    if (!report || !updated.Model().DotEditing()) {
        Err() << "the update showed no report or no station to look at" << Qt::endl;
        return 1;
    }
    const QPixmap window = updated.grab(), dialog = report->grab();
    QImage both(window.width() + 8 + dialog.width(), std::max(window.height(), dialog.height()),
                QImage::Format_ARGB32);
    both.fill(Qt::white);
    {
        QPainter paint(&both);
        paint.drawPixmap(0, 0, window);
        paint.drawPixmap(window.width() + 8, 0, dialog);
    }
    const QString updatePath = out.filePath(QStringLiteral("update.png"));
    const bool saved = both.save(updatePath, "PNG");
    Err() << (saved ? "saved " : "could not save ") << updatePath << Qt::endl;
    ok = saved && ok;
    return ok ? 0 : 1;
}
