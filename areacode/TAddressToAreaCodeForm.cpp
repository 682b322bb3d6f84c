/*
 * Finds the address of a position through a script page in an embedded browser and derives area
 * and prefecture codes from it. DoNow fills the position boxes and runs the button's handler,
 * which calls the page and processes events until an answer, a time-out or a stop. The page
 * answers by writing the Caption of its external object, which reaches CaptionChanged of the form
 * last given to SetCurrent. That fills AddressBox or m_ended, the two values the wait watches. So
 * the form must be current, and shown once to load the page, before a lookup can be answered.
 */
#include "areacode/TAddressToAreaCodeForm.h"

#include "areacode/Automation.h"
#include "areacode/AutomationObjects.h"
#include "areacode/TTimeOut.h"
#include "areacode/TWebBrowser.h"
#include "core/Convert.h"
#include "core/DialogPlace.h"
#include "core/Errors.h"
#include "core/Geocoder.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

#include <algorithm>

namespace {
// Guarded, because the page can write its caption when no dialog is left; such a report is
// dropped.
QPointer<TAddressToAreaCodeForm> g_current;

// The external object of the page: the application, and the current dialog's caption, whose
// writes are the page's reports.
const TWrapperClass PageBridgeApplicationWrapper{
    QStringLiteral("TApplicationWrapper"),
    &Wrappers::TObjectWrapper,
    {[] {
         TAutoMember m;
         m.Name = QStringLiteral("Application");
         m.Call = [](TObjectWrapper&, const QVariantList&) {
             return ObjectValue(QCoreApplication::instance());
         };
         return m;
     }(),
     [] {
         TAutoMember m;
         m.Name = QStringLiteral("Caption");
         // Reading gives the dialog's real title, but writing does not change the title: the text
         // goes to CaptionChanged as a report.
         m.Call = [](TObjectWrapper&, const QVariantList&) -> QVariant {
             return g_current ? g_current->windowTitle() : QString();
         };
         m.Write = [](TObjectWrapper&, const QVariant& v) {
             const QString text = ConvertArgument(v, TAutoType::Text).toString();
             if (g_current)
                 g_current->CaptionChanged(text);
         };
         return m;
     }()},
    {}};

// A labelled edit box: the label stands at its left.
QLineEdit* LabeledEdit(QWidget* parent, const char* name, const QString& caption, int x, int y,
                       int w, int h) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(x, y, w, h);
    auto* label = new QLabel(caption, parent);
    label->adjustSize();
    // The label ends 3 pixels before the box and is centred on its height: for a box at x 48, y
    // 22, height 21, a label 13 high ends at x 45 and starts at y 26.
    label->move(x - 3 - label->width(), y + (h - label->height()) / 2);
    label->setBuddy(edit);
    return edit;
}

// A text longer than its label ends in "…" there; the tooltip holds it whole.
void SetFitted(QLabel* label, const QString& text) {
    // Elides for the label's present width, so the geometry must be set before this is called.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, label->width()));
    label->setToolTip(text);
}
} // namespace

// One dialog at a time receives the page's reports. Null is allowed and drops them.
void TAddressToAreaCodeForm::SetCurrent(TAddressToAreaCodeForm* form) {
    g_current = form;
}

TAddressToAreaCodeForm::TAddressToAreaCodeForm(QWidget* owner, const QString& appDir,
                                               TOperatorPrompts prompts, const QUrlQuery& pageQuery)
    : QDialog(owner), m_prompts(std::move(prompts)), m_appDir(appDir), m_pageQuery(pageQuery) {
    setObjectName(QStringLiteral("AddressToAreaCodeForm"));
    setWindowTitle(QStringLiteral("AddressToAreaCode"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(705, 455);
    setModal(false);

    Base = new QFrame(this);
    Base->setObjectName(QStringLiteral("Base"));
    Base->setFrameShape(QFrame::Box);
    Base->setGeometry(0, 8, 358, 442);
    WebBrowser1 = new TWebBrowser(Base);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setGeometry(1, 1, 352, 436);

    BtnSNGetDetails = new QPushButton(QStringLiteral("詳細取得"), this);
    BtnSNGetDetails->setObjectName(QStringLiteral("BtnSNGetDetails"));
    BtnSNGetDetails->setGeometry(370, 8, 75, 25);
    connect(BtnSNGetDetails, &QPushButton::clicked, this, [this] { BtnSNGetDetailsClick(); });

    GroupBox4 = new QGroupBox(QStringLiteral("基礎データ"), this);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    GroupBox4->setGeometry(370, 39, 324, 130);
    LongitudeBox = LabeledEdit(GroupBox4, "LongitudeBox", QStringLiteral("経度:"), 48, 22, 118, 21);
    LatitudeBox = LabeledEdit(GroupBox4, "LatitudeBox", QStringLiteral("緯度:"), 200, 22, 113, 21);
    AddressBox = LabeledEdit(GroupBox4, "AddressBox", QStringLiteral("住所:"), 48, 57, 265, 21);
    AreaCodeBox =
        LabeledEdit(GroupBox4, "AreaCodeBox", QStringLiteral("エリアコード:"), 94, 92, 59, 21);
    PrefCodeBox =
        LabeledEdit(GroupBox4, "PrefCodeBox", QStringLiteral("都道府県コード:"), 254, 92, 58, 21);
    // Connected to every change, whether typed or set by a report, so the address is normalised in
    // both cases.
    connect(AddressBox, &QLineEdit::textChanged, this, [this] { AddressBoxChange(); });

    Label1 = new QLabel(QStringLiteral("検索結果"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(370, 184);
    ListView1 = new TListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(370, 200, 324, 247);
    // After the address, the station the row is for.
    ListView1->setHeaderLabels({QStringLiteral("経度・緯度"), QStringLiteral("AC"),
                                QStringLiteral("PC"), QStringLiteral("住所"),
                                QStringLiteral("観測点")});
    // Together 378 pixels in a list 324 wide, so the list scrolls sideways from the start. With
    // the last section not stretched, each column keeps the width set here and in DoNow.
    const int widths[] = {110, 40, 36, 112, 80};
    for (int i = 0; i < 5; ++i)
        ListView1->setColumnWidth(i, widths[i]);
    ListView1->header()->setStretchLastSection(false);

    StationLabel = new QLabel(this);
    StationLabel->setObjectName(QStringLiteral("StationLabel"));
    StationLabel->setGeometry(452, 6, 242, 14);
    CountdownLabel = new QLabel(this);
    CountdownLabel->setObjectName(QStringLiteral("CountdownLabel"));
    CountdownLabel->setGeometry(452, 20, 242, 14);
    ResultLabel = new QLabel(this);
    ResultLabel->setObjectName(QStringLiteral("ResultLabel"));
    ResultLabel->setGeometry(430, 184, 264, 14);

    // The main window's stop key works here too, without a question.
    auto* stop = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period), this);
    // StopRequested is looked up when the key is pressed, so it can be set after construction.
    // While it is empty the key does nothing.
    connect(stop, &QShortcut::activated, this, [this] {
        if (StopRequested)
            StopRequested();
    });

    // FormCreate
    TheFirst = true;
    // A code table that fails to load is reported, but the dialog is still built.
    AreaCode = std::make_unique<TAreaCode>(m_appDir + QStringLiteral("/AddressToAreaCode.txt"));
    if (!AreaCode->LoadError().isEmpty() && m_prompts.ShowError)
        m_prompts.ShowError(AreaCode->LoadError());

    // Set up here, before the first show navigates to the page, so that the external object is
    // ready when the page's script starts. Both calls use PageUrl, so they name the same address
    // with the same query.
    WebBrowser1->SetExternal(PageUrl(), [] {
        return std::make_shared<TAutoObjectDispatch>(
            PageBridgeApplicationWrapper.Connect(QCoreApplication::instance()));
    });
    // Beside the main window, where its top bar ("中止", "データ保存") stays in reach.
    if (owner) {
        const QRect frame = owner->frameGeometry();
        // This dialog has no frame of its own before it is shown, so the thickness of the owner's
        // title bar and borders is added to its size instead.
        const QSize decoration = frame.size() - owner->size();
        // Stays an empty rectangle if the owner has neither of the two widgets.
        QRect keep;
        if (auto* bar = owner->findChild<QWidget*>(QStringLiteral("Panel1")))
            keep = QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        else if (auto* stopButton = owner->findChild<QWidget*>(QStringLiteral("Button13")))
            keep = QRect(stopButton->mapToGlobal(QPoint(0, 0)), stopButton->size());
        const QScreen* screen = owner->screen() ? owner->screen() : QApplication::primaryScreen();
        // Without a screen a square of 32768 pixels stands in as the free area.
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
        move(PlaceBeside(frame, keep, size() + decoration, area));
    }
}

TAddressToAreaCodeForm::~TAddressToAreaCodeForm() {
    // Done at the start of destruction, so that a late report does not reach a form whose members
    // are going. If another dialog has become current meanwhile, it keeps its place.
    if (g_current == this)
        g_current = nullptr;
}

QUrl TAddressToAreaCodeForm::PageUrl() const {
    QUrl url = QUrl::fromLocalFile(m_appDir + QStringLiteral("/PosToAddress.html"));
    url.setQuery(m_pageQuery);
    return url;
}

void TAddressToAreaCodeForm::ShowError(const QString& prefix, const std::exception& e) {
    if (m_prompts.ShowError)
        m_prompts.ShowError(prefix + ErrorText(e));
}

void TAddressToAreaCodeForm::ShowLookup() {
    show();
}

// The address that the page gave in its ready report comes before the one it was started with,
// since it is what the page says it uses.
QString TAddressToAreaCodeForm::GeocoderAddress() const {
    if (!m_pageGeocoder.isEmpty())
        return m_pageGeocoder;
    return m_pageQuery.queryItemValue(QStringLiteral("geocoder"), QUrl::FullyDecoded);
}

// An empty prefecture also counts as carried already, so no empty brackets appear. DoNow puts the
// same m_station in its row, so this must be called before the lookup. Station 3 of 12 shows as "3
// / 12: name (pref)".
void TAddressToAreaCodeForm::ShowStation(int n, int count, const QString& name,
                                         const QString& pref) {
    // A name that carries its prefecture already is not given it twice.
    m_station = name.startsWith(pref) ? name : QStringLiteral("%1 (%2)").arg(name, pref);
    SetFitted(StationLabel, QStringLiteral("%1 / %2: %3").arg(n).arg(count).arg(m_station));
}

void TAddressToAreaCodeForm::ShowPause(int seconds) {
    // After a stop the label keeps the message of Stop. Otherwise 0 seconds clears it.
    if (m_stopping)
        return;
    CountdownLabel->setText(seconds > 0 ? QStringLiteral("次の検索まで %1 秒").arg(seconds)
                                        : QString());
}

// Only sets the flag: the wait in BtnSNGetDetailsClick sees it at its next wake-up, within about
// 250 ms by the tick. Nothing here resets the flag, so later DoNow calls return false as well.
void TAddressToAreaCodeForm::Stop() {
    m_stopping = true;
    CountdownLabel->setText(QStringLiteral("中止します。調べた分は残します"));
}

// True means that the dialog may close at once, which holds only while no run has set
// StopRequested. During a run the answer is false even after a yes, and without an AskYesNo prompt
// the run simply goes on.
bool TAddressToAreaCodeForm::AskToStop() {
    if (!StopRequested)
        return true;
    if (m_prompts.AskYesNo && m_prompts.AskYesNo(QStringLiteral("地域コードの取得を中止しますか")))
        StopRequested();
    // The run frees the dialog when it ends.
    return false;
}

// The Escape key ends here, without a close event, so the question has to be asked in both places.
void TAddressToAreaCodeForm::reject() {
    if (AskToStop())
        QDialog::reject();
}

void TAddressToAreaCodeForm::closeEvent(QCloseEvent* e) {
    // QDialog::closeEvent calls reject, which asks again. That brings no second question, because
    // AskToStop gives true only when StopRequested is empty.
    if (AskToStop())
        QDialog::closeEvent(e);
    else
        e->ignore();
}

void TAddressToAreaCodeForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

// Only the first show loads the page. Showing the dialog again keeps the loaded page and its
// state.
void TAddressToAreaCodeForm::FormShow() {
    if (!TheFirst)
        return;
    TheFirst = false;
    WebBrowser1->Navigate(PageUrl());
    setWindowTitle(QStringLiteral("AreaCode の取得"));
}

// Does nothing if either text is empty, and throws for one that is not a plain decimal, so no
// other text becomes part of the script. The script call takes latitude first, the reverse of the
// parameters here: 139.7 and 35.6 give gotoHere(35.6,139.7).
void TAddressToAreaCodeForm::GotoHere(const QString& lon, const QString& lat) {
    if (lon.isEmpty() || lat.isEmpty())
        return;
    // The texts go into page script: only plain numbers may.
    for (const QString& t : {lat, lon})
        if (!IsPlainDecimal(t))
            throw EVarnelo(QStringLiteral("'%1' は10進の数値ではないため、位置をページに"
                                          "送りませんでした")
                               .arg(t));
    WebBrowser1->ExecJScript(QStringLiteral("gotoHere(") + lat + u',' + lon + u')');
}

void TAddressToAreaCodeForm::BtnSNGetDetailsClick() {
    try {
        // The old results and the old end report must go before the page is called. Otherwise the
        // wait below would take them for the new answer and end at once.
        AddressBox->clear();
        AreaCodeBox->clear();
        PrefCodeBox->clear();
        m_ended = TPageReport::prNone;
        m_endedText.clear();
        if (!LongitudeBox->text().isEmpty() && !LatitudeBox->text().isEmpty()) {
            GotoHere(LongitudeBox->text(), LatitudeBox->text());
            WebBrowser1->ExecJScript(QStringLiteral("codeLatLng()"));
        }
        // The page reports an address, no address or a failure; the wait blocks in the event
        // dispatcher, woken by the time-out and by the countdown's ticks.
        TTimeOut timeOut(this);
        // The answer may have come in already while the script calls ran; then there is nothing to
        // wait for.
        if (AddressBox->text().isEmpty() && m_ended == TPageReport::prNone) {
            timeOut.Start(LookupSeconds);
            // Serves only the countdown text; the end of the wait is decided by timeOut.
            const QDeadlineTimer deadline(qint64(LookupSeconds) * 1000);
            QTimer tick;
            auto showLeft = [&] {
                const qint64 ms = deadline.remainingTime();
                // Rounds up, so 4001 ms shows 5 seconds and 0 appears only when the time is over.
                CountdownLabel->setText(
                    QStringLiteral("応答待ち: あと %1 秒").arg((ms + 999) / 1000));
            };
            connect(&tick, &QTimer::timeout, this, showLeft);
            showLeft();
            tick.start(250);
            // A stop of the run ends the wait too: the page may never answer.
            while (AddressBox->text().isEmpty() && m_ended == TPageReport::prNone &&
                   !timeOut.IsTimeOut() && !m_stopping)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            // After a stop the label is left alone, as Stop writes its own message there.
            if (!m_stopping)
                CountdownLabel->clear();
        }
        timeOut.Stop();
        m_outcome = EndLookup();
        ShowOutcome(m_outcome);
    } catch (const std::exception& e) {
        CountdownLabel->clear();
        ShowError(QStringLiteral("TAddressToAreaCodeForm.BtnSNGetDetailsClick: "), e);
    }
}

// Works out the result from what the wait left behind. An address takes precedence over an end
// report; without either, the lookup counts as timed out.
TLookupOutcome TAddressToAreaCodeForm::EndLookup() {
    const QString address = TrimBlanks(AddressBox->text());
    // Without a code the boxes show 0, the code of a position that is not known yet.
    AreaCodeBox->setText(QStringLiteral("0"));
    // Both zeros are set before the early returns, so a lookup without an address still leaves
    // numbers in the boxes for DoNow to read.
    PrefCodeBox->setText(QStringLiteral("0"));
    if (address.isEmpty()) {
        if (m_ended == TPageReport::prFailed)
            return {TLookupOutcome::loFailed, m_endedText};
        if (m_ended == TPageReport::prNotFound)
            return {TLookupOutcome::loNotFound, m_endedText};
        return {TLookupOutcome::loTimedOut,
                QStringLiteral("時間切れ: %1 秒以内に応答がありません").arg(LookupSeconds)};
    }
    QString matchError;
    // Must come before the two codes are read, because they are taken from the same AreaCode
    // object that CodeAddress is given. A match error is shown, but the outcome is still returned.
    TLookupOutcome outcome = CodeAddress(*AreaCode, address, &matchError);
    if (!matchError.isEmpty() && m_prompts.ShowError)
        m_prompts.ShowError(matchError);
    AreaCodeBox->setText(IntToStr(AreaCode->AreaCode()));
    PrefCodeBox->setText(IntToStr(AreaCode->PrefCode()));
    return outcome;
}

void TAddressToAreaCodeForm::ShowOutcome(const TLookupOutcome& o) {
    SetFitted(ResultLabel, LastResultText(m_station, o, AreaCodeBox->text(), PrefCodeBox->text()));
}

// Returns true if a row was added, which includes lookups that found no address or code, so the
// caller has to compare its codes to notice those. False means a stop or an error. m_stopping is
// tested again after the lookup, because the wait processes events and a stop can arrive during
// it; a stopped lookup gets no row.
bool TAddressToAreaCodeForm::DoNow(const QString& lon, const QString& lat, int32_t& areaCode,
                                   int32_t& prefCode) {
    try {
        if (m_stopping)
            return false;
        LongitudeBox->setText(lon);
        LatitudeBox->setText(lat);
        BtnSNGetDetailsClick();
        if (m_stopping)
            return false;
        // Empty boxes: the lookup raised an error, which it has shown.
        const int32_t a = StrToInt(AreaCodeBox->text());
        const int32_t p = StrToInt(PrefCodeBox->text());
        // A lookup that found no code leaves the caller's codes as they were.
        if (m_outcome.Kind == TLookupOutcome::loFound) {
            areaCode = a;
            prefCode = p;
        }
        // The list owns the row. The five texts follow the header labels set in the constructor.
        auto* row =
            new QTreeWidgetItem(ListView1, {lon + u' ' + lat, AreaCodeBox->text(),
                                            PrefCodeBox->text(), AddressBox->text(), m_station});
        // Why a lookup gave no address is the row's tooltip, and every text is whole there.
        for (int c = 0; c < row->columnCount(); ++c)
            row->setToolTip(c, m_outcome.Kind == TLookupOutcome::loFound
                                   ? row->text(c)
                                   : row->text(c) + QStringLiteral("\n") + m_outcome.Text);
        // Columns as wide as their longest text: an address is not cut, the list scrolls.
        for (int c : {3, 4})
            ListView1->setColumnWidth(
                c, std::max(ListView1->columnWidth(c),
                            ListView1->fontMetrics().horizontalAdvance(row->text(c)) + 16));
        ListView1->scrollToItem(row);
        return true;
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TAddressToAreaCodeForm.DoNow: "), e);
        return false;
    }
}

// Runs inside the page's write to Caption, often from within the wait loop, so errors are shown
// here and do not travel back into the script call. Texts of kind prNone are ignored.
void TAddressToAreaCodeForm::CaptionChanged(const QString& s) {
    try {
        const TPageReport r = ParsePageReport(s);
        if (r.Kind == TPageReport::prPosition) {
            LongitudeBox->setText(r.Lon);
            LatitudeBox->setText(r.Lat);
            // The address belonged to the former position. Clearing it also keeps the wait going
            // until the new address arrives.
            AddressBox->clear();
        } else if (r.Kind == TPageReport::prAddress) {
            AddressBox->setText(r.Address);
        } else if (r.Kind == TPageReport::prReady) {
            m_ready = true;
            m_pageGeocoder = r.Text;
        } else if (r.Kind == TPageReport::prNotFound || r.Kind == TPageReport::prFailed) {
            // Ends the wait without an address, and EndLookup later turns the kind and the words
            // into the outcome.
            m_ended = r.Kind;
            m_endedText = r.Text;
        }
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TAddressToAreaCodeForm.CaptionChanged: "), e);
    }
}

// Trims the address and turns the minus sign U+2212 into the full-width hyphen U+FF0D, so that
// block numbers use one kind of dash.
void TAddressToAreaCodeForm::AddressBoxChange() {
    const QString text = AddressBox->text();
    const QString normal =
        ReplaceAll(TrimBlanks(text), QStringLiteral("\u2212"), QStringLiteral("\uFF0D"));
    // Setting the text emits textChanged and enters this method again. The second pass finds the
    // text already normal and stops; without this test the calls would not end.
    if (normal != text)
        AddressBox->setText(normal);
}
