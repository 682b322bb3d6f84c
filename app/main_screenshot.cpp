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
// Saves the pictures into one folder and remembers whether each was saved.
struct TShooter {
    QDir Out;
    bool Ok = true;
    void Shoot(QWidget* w, const QString& name) { Ok = Save(w, Out.filePath(name)) && Ok; }
};

// On a real screen (Xvfb, for instance), also the whole screen: where the window lies.
void ShootScreen(const QDir& out) {
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    QEventLoop wait;
    QTimer::singleShot(300, &wait, &QEventLoop::quit);
    wait.exec();
    const QString path = out.filePath(QStringLiteral("screen.png"));
    const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(path, "PNG");
    Err() << (saved ? "saved " : "could not save ") << path << Qt::endl;
}

void ShootDuplicateCheck(TVarneloForm& form, TShooter& shots) {
    QDialog* dialog = form.DuplicateDialog ? form.DuplicateDialog() : nullptr;
    if (!dialog) {
        Err() << "no duplicate check dialog in this build" << Qt::endl;
        return;
    }
    dialog->show();
    if (auto* check = dialog->findChild<QAbstractButton*>(QStringLiteral("Button1")))
        check->click();
    if (auto* groups = dialog->findChild<QAbstractItemView*>(QStringLiteral("ListView1"));
        groups && groups->model() && groups->model()->rowCount() > 0)
        groups->setCurrentIndex(groups->model()->index(0, 0));
    QApplication::processEvents();
    shots.Shoot(dialog, QStringLiteral("duplicate-check.png"));
    dialog->hide();
}

// The dot of `spot` being edited, then the zoomed view on it after "自動補正"; what went wrong,
// or empty.
QString ShootDotEditAndFit(TVarneloForm& form, TShooter& shots, const TKDataRec& spot) {
    TVarneloModel& model = form.Model();
    TMapEditor& editor = form.Editor();
    const int sx = spot.XPos + spot.OffX;
    const int sy = spot.YPos + spot.OffY + DisplayRowShift(spot, model.FKyoshinSite());
    // Shift-click the spot, then move its dot one pixel right.
    QWidget* map = form.findChild<QWidget*>(QStringLiteral("PaintBox1"));
    const QPoint at((sx - editor.View.DispX) * 4 + 1, (sy - editor.View.DispY) * 4 + 1);
    Press(map, at, Qt::LeftButton, Qt::ShiftModifier);
    form.findChild<QAbstractButton*>(QStringLiteral("BtnDotEditRight"))->click();
    QApplication::processEvents();
    if (!model.DotEditing())
        return QStringLiteral("dot editing did not start");
    shots.Shoot(&form, QStringLiteral("dot-editing.png"));

    // End the editing, fit, and show the same spot's surroundings again.
    form.findChild<QAbstractButton*>(QStringLiteral("Button8"))->click();
    form.findChild<QAbstractButton*>(QStringLiteral("BtnAutoFit"))->click();
    QApplication::processEvents();
    const int fx = spot.XPos + spot.OffX;
    const int fy = spot.YPos + spot.OffY + DisplayRowShift(spot, model.FKyoshinSite());
    editor.View.DispX = std::clamp(fx - 44, 0, MapWidth - MapWidth / 4);
    editor.View.DispY = std::clamp(fy - 50, 0, MapHeight - MapHeight / 4);
    model.RedrawMap(true);
    QApplication::processEvents();
    shots.Shoot(&form, QStringLiteral("auto-fit.png"));
    return {};
}

// The review queue at work, as F3, Enter, Enter and an arrow key leave it: the third station
// to look at, its dot moved one pixel left. Then the table saved as the work file and opened
// again in a new window as after a restart: the queue goes on where it was left.
QString ShootReviewQueue(TVarneloForm& form, const QString& work, TShooter& shots) {
    form.Editor().StepReview(true);
    form.Editor().AcceptEditing();
    form.Editor().AcceptEditing();
    form.findChild<QAbstractButton*>(QStringLiteral("BtnDotEditLeft"))->click();
    QApplication::processEvents();
    if (!form.Model().DotEditing())
        return QStringLiteral("the review queue is empty");
    shots.Shoot(&form, QStringLiteral("review-queue.png"));

    form.findChild<QAbstractButton*>(QStringLiteral("Button3"))->click();
    QApplication::processEvents();
    TVarneloForm resumed(work);
    resumed.CreateDialogs();
    resumed.show();
    QApplication::processEvents();
    resumed.findChild<QAction*>(QStringLiteral("EditTempData"))->trigger();
    QApplication::processEvents();
    resumed.Editor().StepReview(true);
    QApplication::processEvents();
    if (!resumed.Model().DotEditing())
        return QStringLiteral("the resumed table has no queue");
    shots.Shoot(&resumed, QStringLiteral("queue-resumed.png"));
    resumed.Editor().Button8Click();
    return {};
}

// A larger window: the list and the zoomed map take the room; then maximised on a 1920 x 1080
// screen: the standard view at twice its size, the list beside.
void ShootWindowSizes(TVarneloForm& form, TShooter& shots) {
    form.resize(1180, 720);
    QApplication::processEvents();
    shots.Shoot(&form, QStringLiteral("window-large.png"));
    form.Editor().Button8Click();
    if (form.Editor().View.Large)
        form.findChild<QAbstractButton*>(QStringLiteral("Button5"))->click();
    form.resize(1920, 1017);
    QApplication::processEvents();
    shots.Shoot(&form, QStringLiteral("window-maximised.png"));
    form.resize(1180, 720);
    QApplication::processEvents();
}

// The fitted table as last month's: every 150th station not yet listed, three listed 130 m
// further north, two that are gone today.
TKDataList LastMonthOf(const TSpotTable& table) {
    TKDataList lastMonth;
    int row = 0, moved = 0;
    for (auto* r : table) {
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
    return lastMonth;
}

// A window that brought `lastMonth` to today's lists, beside the report of the update.
QString ShootUpdate(const QString& work, const TKDataList& lastMonth, TShooter& shots) {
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
    if (!report || !updated.Model().DotEditing())
        return QStringLiteral("the update showed no report or no station to look at");
    const QPixmap window = updated.grab(), dialog = report->grab();
    QImage both(window.width() + 8 + dialog.width(), std::max(window.height(), dialog.height()),
                QImage::Format_ARGB32);
    both.fill(Qt::white);
    {
        QPainter paint(&both);
        paint.drawPixmap(0, 0, window);
        paint.drawPixmap(window.width() + 8, 0, dialog);
    }
    const QString updatePath = shots.Out.filePath(QStringLiteral("update.png"));
    const bool saved = both.save(updatePath, "PNG");
    Err() << (saved ? "saved " : "could not save ") << updatePath << Qt::endl;
    shots.Ok = saved && shots.Ok;
    return {};
}

// The step's error on stderr; true when there was one.
bool Failed(const QString& error) {
    if (!error.isEmpty())
        Err() << error << Qt::endl;
    return !error.isEmpty();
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
    TShooter shots{QDir(args[2])};
    if (!QDir().mkpath(shots.Out.path()))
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
    shots.Shoot(&form, QStringLiteral("main-window.png"));
    ShootScreen(shots.Out);

    TVarneloModel& model = form.Model();
    const TKDataRec* spot = SpotToEdit(model.Table().Spots(), model.FKyoshinSite());
    if (Failed(spot ? QString() : QStringLiteral("no spot to zoom on")))
        return 1;
    // With its row selected, the zoomed view opens centred on the spot.
    form.SelectRow(spot->Index);
    form.findChild<QAbstractButton*>(QStringLiteral("Button5"))->click();
    QApplication::processEvents();
    shots.Shoot(&form, QStringLiteral("zoomed-view.png"));
    ShootDuplicateCheck(form, shots);

    if (Failed(ShootDotEditAndFit(form, shots, *spot)) ||
        Failed(ShootReviewQueue(form, work, shots)))
        return 1;
    ShootWindowSizes(form, shots);
    if (Failed(ShootUpdate(work, LastMonthOf(model.Table()), shots)))
        return 1;
    return shots.Ok ? 0 : 1;
}
