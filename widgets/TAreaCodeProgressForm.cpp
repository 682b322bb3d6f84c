/*
 * Shows the progress of an area-code run that other code drives through the Show methods; the
 * dialog itself looks nothing up. ShowStation stores the station text that ShowResult puts in its
 * row, so it has to come first for each station. The waiting and pause countdowns share one label,
 * and ShowStopping locks that label for the rest of the dialog's life. Stop requests leave through
 * StopRequested, and while that is set, closing the window or pressing Escape only asks and leaves
 * the dialog open.
 */
#include "widgets/TAreaCodeProgressForm.h"

#include "core/DialogPlace.h"
#include "core/Geocoder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// A text longer than its label ends in "…" there; the tooltip holds it whole.
void SetFitted(QLabel* label, const QString& text) {
    // The cut depends on the label's width at this moment, so resizeEvent repeats it, taking the
    // whole text from the tooltip.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, label->width()));
    label->setToolTip(text);
}

QLabel* FixedLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setMinimumWidth(10);
    // Ignored keeps the text's own width out of the layout, so a long address or station name
    // cannot widen the dialog.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}
} // namespace

TAreaCodeProgressForm::TAreaCodeProgressForm(QWidget* owner, const QString& geocoder,
                                             std::function<bool(const QString&)> askYesNo)
    : QDialog(owner), m_askYesNo(std::move(askYesNo)) {
    setObjectName(QStringLiteral("AreaCodeProgressForm"));
    setWindowTitle(QStringLiteral("AreaCode の取得"));
    setModal(false);
    resize(520, 360);

    GeocoderLabel = FixedLabel(this, "GeocoderLabel");
    StationLabel = FixedLabel(this, "StationLabel");
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setFormat(QStringLiteral("%v / %m"));
    // A range of 0 to 0 would make Qt show a busy bar, so the maximum is 1 until ShowStation gives
    // the real count.
    Progress->setRange(0, 1);
    Progress->setValue(0);
    CountdownLabel = FixedLabel(this, "CountdownLabel");
    ResultLabel = FixedLabel(this, "ResultLabel");
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setHeaderLabels({QStringLiteral("経度・緯度"), QStringLiteral("AC"),
                                QStringLiteral("PC"), QStringLiteral("住所"),
                                QStringLiteral("観測点")});
    const int widths[] = {125, 40, 36, 180, 100};
    for (int i = 0; i < 5; ++i)
        ListView1->setColumnWidth(i, widths[i]);
    // The last column keeps its 100 pixels; wider contents scroll sideways.
    ListView1->header()->setStretchLastSection(false);
    StopButton = new QPushButton(QStringLiteral("中止"), this);
    StopButton->setObjectName(QStringLiteral("StopButton"));
    // Buttons in a QDialog are auto-default, so without this Enter could press the stop button.
    StopButton->setAutoDefault(false);
    // StopRequested is looked up at each click, so it may be set or emptied after construction.
    connect(StopButton, &QPushButton::clicked, this, [this] {
        if (StopRequested)
            StopRequested();
    });

    auto* top = new QHBoxLayout;
    top->addWidget(StationLabel, 1);
    top->addWidget(StopButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GeocoderLabel);
    layout->addLayout(top);
    layout->addWidget(Progress);
    layout->addWidget(CountdownLabel);
    layout->addWidget(ResultLabel);
    auto* caption = new QLabel(QStringLiteral("検索結果"), this);
    layout->addWidget(caption);
    layout->addWidget(ListView1, 1);
    SetFitted(GeocoderLabel, QStringLiteral("ジオコーダー: ") + geocoder);

    // The main window's stop key works here too, without a question.
    auto* stop = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period), this);
    connect(stop, &QShortcut::activated, this, [this] {
        if (StopRequested)
            StopRequested();
    });

    // Beside the main window, where its top bar ("中止", "データ保存") stays in reach.
    if (owner) {
        const QRect frame = owner->frameGeometry();
        // This dialog has no frame to measure before it is shown, so the owner's title bar and
        // borders stand for its own.
        const QSize decoration = frame.size() - owner->size();
        QRect keep;
        if (auto* bar = owner->findChild<QWidget*>(QStringLiteral("Panel1")))
            keep = QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        const QScreen* screen = owner->screen() ? owner->screen() : QApplication::primaryScreen();
        // Without a screen, a square of 32768 pixels serves as the area.
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
        move(PlaceBeside(frame, keep, size() + decoration, area));
    }
}

void TAreaCodeProgressForm::ShowStation(int n, int count, const QString& name,
                                        const QString& pref) {
    // A name that carries its prefecture already is not given it twice.
    m_station = name.startsWith(pref) ? name : QStringLiteral("%1 (%2)").arg(name, pref);
    // The station goes in last, so a "%1" inside a name is not taken for a place marker.
    SetFitted(StationLabel, QStringLiteral("%1 / %2: %3").arg(n).arg(count).arg(m_station));
    Progress->setRange(0, std::max(count, 1));
    // The bar counts finished lookups: station 3 of 10 starts at 2, and ShowResult then moves it
    // to 3.
    Progress->setValue(std::max(n - 1, 0));
}

void TAreaCodeProgressForm::ShowWaiting(int seconds) {
    // A tick that arrives after ShowStopping must not overwrite the stop message.
    if (m_stopping)
        return;
    CountdownLabel->setText(seconds > 0 ? QStringLiteral("応答待ち: あと %1 秒").arg(seconds)
                                        : QString());
}

void TAreaCodeProgressForm::ShowPause(int seconds) {
    if (m_stopping)
        return;
    CountdownLabel->setText(seconds > 0 ? QStringLiteral("次の検索まで %1 秒").arg(seconds)
                                        : QString());
}

void TAreaCodeProgressForm::ShowStopping() {
    // Nothing sets this back to false, so a new run with countdowns needs a new dialog.
    m_stopping = true;
    CountdownLabel->setText(QStringLiteral("中止します。調べた分は残します"));
    StopButton->setEnabled(false);
}

void TAreaCodeProgressForm::ShowResult(const QString& lon, const QString& lat, int32_t areaCode,
                                       int32_t prefCode, const QString& address,
                                       const TLookupOutcome& o) {
    const QString ac = QString::number(areaCode);
    const QString pc = QString::number(prefCode);
    SetFitted(ResultLabel, LastResultText(m_station, o, ac, pc));
    Progress->setValue(std::min(Progress->value() + 1, Progress->maximum()));
    // The list owns the new row. The five texts must keep the order of the header captions.
    auto* row = new QTreeWidgetItem(ListView1, {lon + u' ' + lat, ac, pc, address, m_station});
    // Why a lookup gave no address is the row's tooltip, and every text is whole there.
    for (int c = 0; c < row->columnCount(); ++c)
        row->setToolTip(c, o.Kind == TLookupOutcome::loFound
                               ? row->text(c)
                               : row->text(c) + QStringLiteral("\n") + o.Text);
    ListView1->scrollToItem(row);
}

void TAreaCodeProgressForm::resizeEvent(QResizeEvent* e) {
    // CountdownLabel stays out of the loop below: its text is set without a tooltip, so refitting
    // from the tooltip would blank it.
    QDialog::resizeEvent(e);
    // The labels are as wide as the dialog only once it is laid out.
    for (QLabel* label : {GeocoderLabel, StationLabel, ResultLabel})
        SetFitted(label, label->toolTip());
}

bool TAreaCodeProgressForm::AskToStop() {
    // True means the dialog may close, which is so only when no run is going. Otherwise the result
    // is false even after a yes.
    if (!StopRequested)
        return true;
    // With no question function set, nothing is stopped and the dialog stays open.
    if (m_askYesNo && m_askYesNo(QStringLiteral("地域コードの取得を中止しますか")))
        StopRequested();
    // The run frees the dialog when it ends.
    return false;
}

// Escape arrives here. QDialog::closeEvent calls this too, but only after AskToStop has returned
// true, so the operator is not asked twice.
void TAreaCodeProgressForm::reject() {
    if (AskToStop())
        QDialog::reject();
}

void TAreaCodeProgressForm::closeEvent(QCloseEvent* e) {
    if (AskToStop())
        QDialog::closeEvent(e);
    else
        e->ignore();
}
