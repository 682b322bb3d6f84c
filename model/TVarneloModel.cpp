/*
 * Carries a table through its life: a workflow makes it from the site or opens it from a file,
 * undoable edits change it, and history steps report back through RecordsGoing and StepApplied so
 * that map, list and buttons follow. Blocked reads m_processing, m_saving and m_lookup to decide
 * whether a command may run now, while TableWhole reads m_tableIncomplete and m_pendingDetection
 * to decide whether the table is complete enough to be saved. RunWorkflow resets that second pair
 * at each start. Create puts the flags, code list and calibration in place, and Destroy does its
 * work only once.
 */
#include "model/TVarneloModel.h"

#include "core/Convert.h"
#include "core/Errors.h"
#include "core/EventWait.h"
#include "core/TextFile.h"

#include <QDir>
#include <QScopedValueRollback>

#include <algorithm>

TVarneloModel::TVarneloModel(IFormView& view, const QString& appDir)
    : m_view(view), m_appDir(QDir::cleanPath(QDir(appDir).absolutePath())) {
    // The wait used by WaitWithMessages; it handles events while the time passes.
    m_sleep = [](int ms) { HandleEventsFor(ms); };
}

TVarneloModel::~TVarneloModel() {
    Destroy();
}

void TVarneloModel::Create() {
    m_history.ForgetChanges();
    m_dotEditing = m_spotSelected = m_stop = m_processing = false;
    m_table.SetT100Proccessed(false);
    m_table.SetNoneAreaCodeCount(0);
    m_editingRec = nullptr;
    m_repaintOK = false;
    m_siteButton = 2;
    m_kyoshinSite = 2;
    m_view.SetStatusText(QString());
    m_view.SetButtonEnabled(TFormButton::Start, true);
    m_view.SetButtonEnabled(TFormButton::Trace100, false);
    m_view.SetButtonEnabled(TFormButton::AreaCode, false);
    m_view.SetButtonEnabled(TFormButton::Stop, false);
    ShowTableButtons();
    MakeKyoshinSiteInfo();
    // The images and the marker are made with the model (TMapImages).
    LoadCodeList();
    // Has to come before Recalc, which would otherwise work with the boxes as they were before the
    // stored ones were read.
    LoadStoredCalibration();
    Recalc();
    // The boxes show the calibration in use, a stored one included.
    m_view.RefreshCalibration();
}

void TVarneloModel::Destroy() {
    if (m_destroyed)
        return;
    // Set before the work, so that a second call, such as the destructor's after an earlier
    // Destroy, does nothing even if this one ran into an error.
    m_destroyed = true;
    m_history.Clear();
    m_update.Forget();
    try {
        FreeCodeList();
        EmptyTable();
        FreeKyoshinSiteInfo();
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.FormDestroy: "), e);
    }
}

void TVarneloModel::EmptyTable() {
    // The undo steps belong to the table that is about to go, so they are dropped before its
    // records.
    m_history.Clear();
    m_editingRec = nullptr;
    // The list lets go of its rows while the records still exist.
    m_view.SpotListEmptied();
    m_table.Reset();
}

QString TVarneloModel::AppFile(const QString& name) const {
    return m_appDir + QLatin1Char('/') + name;
}

void TVarneloModel::ShowError(const QString& prefix, const std::exception& e) {
    m_view.ShowError(prefix + ErrorText(e));
}

TOutcome TVarneloModel::TableWhole() const {
    // Two separate causes: a workflow that started but did not finish, and a detection still
    // waiting for an image. The second can be made good later without starting again.
    return m_tableIncomplete || m_pendingDetection ? TOutcome::Incomplete : TOutcome::Done;
}

TOutcome TVarneloModel::Blocked(bool duringRun) const {
    // An area-code run is reported under its own name, so the operator learns that it can be
    // stopped. With `duringRun` the caller accepts such a run, and only a save in progress still
    // refuses.
    if (m_lookup && !duringRun)
        return TOutcome::AreaCodeRun;
    // While m_lookup is set, m_processing does not count as another operation. With both set and
    // no save, Blocked(true) gives Done and Blocked(false) gives AreaCodeRun.
    if (m_saving || (m_processing && !m_lookup))
        return TOutcome::Busy;
    return TOutcome::Done;
}

QString TVarneloModel::WhyText(TOutcome why) const {
    switch (why) {
    case TOutcome::NoTable:
        return QStringLiteral("表がありません。開始 (Ctrl+O) から表を作るか開いてください");
    case TOutcome::Busy:
        return QStringLiteral("ほかの処理の最中です。終わってからもう一度どうぞ");
    case TOutcome::AreaCodeRun:
        return QStringLiteral("地域コードを調べている間はできません (中止: Ctrl+.)");
    case TOutcome::DotEditing:
        return QStringLiteral("点編集の最中はできません (Esc で点編集を終えます)");
    case TOutcome::Incomplete:
        // Incomplete has two remedies: fetching the image again for a waiting detection, or
        // starting over after an error.
        if (m_pendingDetection)
            return QStringLiteral("画像がないため、観測点の検出がまだです。再取得 (F5) で画像が"
                                  "取れると検出し、保存できるようになります");
        return QStringLiteral("表を作るか開くときにエラーがあったため、書き込みません。開始 "
                              "(Ctrl+O) からもう一度作るか開いてください");
    case TOutcome::Declined:
        return QStringLiteral("取りやめました");
    case TOutcome::Failed:
        return QStringLiteral("できませんでした");
    case TOutcome::NothingToDo:
        return QStringLiteral("することはありません");
    case TOutcome::Done:
        // Done leaves the switch for the empty text: there is nothing to explain.
        break;
    }
    return QString();
}

TOutcome TVarneloModel::Refuse(TOutcome why, const QString& what) {
    m_view.SetStatusLine(what + QStringLiteral(": ") + WhyText(why));
    // Handed back so that a caller can say the reason and return it in one statement.
    return why;
}

void TVarneloModel::Recalc() {
    try {
        m_table.Recalc();
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.Recalc: "), e);
    }
}

std::optional<TVarneloModel::TBoxProblem>
TVarneloModel::CheckCalibrationBoxes(const TCalibrationTexts& boxes, bool offY) {
    struct TBox {
        const QString TCalibrationTexts::*text;
        const char* caption;
        const char* example;
    };
    static const TBox number[4] = {{&TCalibrationTexts::X0, "X0:", "128.6"},
                                   {&TCalibrationTexts::Y0, "Y0:", "30.0"},
                                   {&TCalibrationTexts::X1, "X1:", "145.9"},
                                   {&TCalibrationTexts::Y1, "Y1:", "46.3"}};
    double values[4] = {};
    // The first bad box ends the check, so one problem is reported at a time. Its place in this
    // table (0 to 3 for X0, Y0, X1, Y1) goes out with the text to tell which box it was.
    for (int i = 0; i < 4; ++i)
        if (!TryStrToFloat(boxes.*number[i].text, values[i]))
            return TBoxProblem{
                i, QStringLiteral("座標変換の「%1」の「%2」は数ではありません。%3 のように入れて"
                                  "ください。")
                       .arg(QString::fromUtf8(number[i].caption), boxes.*number[i].text,
                            QString::fromUtf8(number[i].example))};
    // West to east and south to north: the other way round turns or mirrors the map.
    for (int i = 0; i < 2; ++i)
        if (values[i] >= values[i + 2])
            return TBoxProblem{
                // Box i is paired with box i + 2, X0 with X1 and Y0 with Y1, and the upper one is
                // reported. Equal values fail too: with 128.6 in both X0 and X1 the problem is box
                // 2.
                i + 2, QStringLiteral("座標変換の「%1」は「%2」より大きくしてください (地図の%3の"
                                      "%4)。")
                           .arg(QString::fromUtf8(number[i + 2].caption),
                                QString::fromUtf8(number[i].caption),
                                i == 0 ? QStringLiteral("東端") : QStringLiteral("北端"),
                                i == 0 ? QStringLiteral("経度") : QStringLiteral("緯度"))};
    int32_t whole = 0;
    // RecalcBoxes leaves OFF_Y out of the check; TakeCalibrationBoxes, which comes before stations
    // are placed, includes it.
    if (offY && !TryStrToInt(boxes.OffY, whole))
        return TBoxProblem{5, QStringLiteral("座標変換の「OFF_Y:」の「%1」は整数ではありません。"
                                             "-2 のように入れてください。")
                                  .arg(boxes.OffY)};
    return std::nullopt;
}

TOutcome TVarneloModel::RecalcBoxes() {
    // Checked first, so a bad box leaves the conversion as it was.
    if (const auto problem = CheckCalibrationBoxes(m_table.CalibrationTexts(), false)) {
        m_view.ShowMessage(problem->Text);
        return TOutcome::Failed;
    }
    Recalc();
    const TCalibrationTexts& b = m_table.CalibrationTexts();
    m_view.SetStatusLine(
        QStringLiteral("座標変換を再計算しました: 経度 %1 - %2、緯度 %3 - %4。次の 新規 と 更新 "
                       "はこの値で観測点を置きます (今の表の観測点は動きません)")
            .arg(b.X0, b.X1, b.Y0, b.Y1));
    return TOutcome::Done;
}

void TVarneloModel::SetCalibrationText(QString TCalibrationTexts::*box, const QString& text) {
    m_table.SetCalibrationText(box, text);
}

void TVarneloModel::SetCalibrationTexts(const TCalibrationTexts& texts) {
    m_table.SetCalibrationTexts(texts);
}

void TVarneloModel::SetSiteButton(int button) {
    m_siteButton = button;
}

void TVarneloModel::SetDrawOption(bool TDrawOptions::*box, bool on) {
    m_drawOptions.*box = on;
}

bool TVarneloModel::CheckDuplicates(const std::function<void()>& dialog) {
    if (const TOutcome o = Blocked(); o != TOutcome::Done) {
        Refuse(o, QStringLiteral("重複のチェック"));
        return false;
    }
    return RunOperation(dialog);
}

bool TVarneloModel::RunOperation(const std::function<void()>& body) {
    if (m_processing)
        return false;
    // The rollback puts the flag back even when `body` throws. While it is set, a nested
    // RunOperation returns false and Blocked answers Busy, unless an area-code run is on.
    QScopedValueRollback<bool> processing(m_processing, true);
    body();
    return true;
}

void TVarneloModel::LoadCodeList() {
    try {
        // The built-in list goes in first and the learnt file, when there is one, into the same
        // list after it. Nothing here clears the list if the learnt file fails; the error is only
        // shown, with that file's path.
        ReadCodeListLines(SplitLines(DecodeText(DefaultCodeListBytes())), m_codeList);
        const QString learnt = AppFile(QStringLiteral("NewCodeList.dat"));
        if (IsFile(learnt)) {
            try {
                ReadCodeListLines(ReadTextFile(learnt), m_codeList);
            } catch (const std::exception& e) {
                throw ErrorInFile(learnt, e);
            }
        }
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.LoadCodeList: "), e);
    }
}

void TVarneloModel::FreeCodeList() {
    m_codeList.clear();
}

bool TVarneloModel::LookupCodeList(const QString& lon, const QString& lat, int32_t& areaCode,
                                   int32_t& prefCode) const {
    // Without the leading :: the name would find this member and not the free function.
    return ::LookupCodeList(m_codeList, lon, lat, areaCode, prefCode);
}

// ---- undo history ----

bool TVarneloModel::RunUndoable(const QString& text, const std::function<void()>& edit) {
    return m_history.Run(text, edit);
}

bool TVarneloModel::RunUndoable(const QString& text,
                                const std::function<void(TSpotTable& table)>& edit) {
    return m_history.Run(text, [&] { edit(m_table); });
}

void TVarneloModel::SetTableCounts(bool t100Proccessed, int32_t noneAreaCodeCount) {
    m_table.SetT100Proccessed(t100Proccessed);
    m_table.SetNoneAreaCodeCount(noneAreaCodeCount);
}

const TKDataRec* TVarneloModel::AppendSpot(TKDataRec spot) {
    // Taken before the record is added, so Index equals its place: the fourth spot, added to a
    // table of three, gets 3.
    spot.Index = m_table.Count();
    return m_table.Add(std::make_unique<TKDataRec>(std::move(spot)));
}

TOutcome TVarneloModel::Undo() {
    return StepHistory(true);
}

TOutcome TVarneloModel::Redo() {
    return StepHistory(false);
}

TOutcome TVarneloModel::StepHistory(bool back) {
    const QString what = back ? QStringLiteral("元に戻す") : QStringLiteral("やり直し");
    if (const TOutcome o = Blocked(); o != TOutcome::Done)
        return Refuse(o, what);
    if (!(back ? CanUndo() : CanRedo())) {
        m_view.SetStatusLine(back ? QStringLiteral("元に戻す操作はありません")
                                  : QStringLiteral("やり直す操作はありません"));
        return TOutcome::NothingToDo;
    }
    const QUndoCommand* step = back ? m_history.Undo() : m_history.Redo();
    // CanUndo or CanRedo said yes, yet the history ran no step, so this is told as busy and not as
    // nothing to do.
    if (!step)
        return Refuse(TOutcome::Busy, what);
    ShowStepDone(step, back);
    return TOutcome::Done;
}

void TVarneloModel::ShowStepDone(const QUndoCommand* step, bool undone) {
    if (!step)
        return;
    QString line =
        (undone ? QStringLiteral("元に戻しました: ") : QStringLiteral("やり直しました: ")) +
        step->text();
    // An edit of the spots names the one station it changed; a step that replaced the table
    // (the update) has none.
    const auto* edit = dynamic_cast<const TSpotEditCommand*>(step);
    // -1 stands for no station: the step was no spot edit, or its focus lies past the end of the
    // table as it is now.
    const int spot = edit && edit->Focus() < m_table.Count() ? edit->Focus() : -1;
    if (spot >= 0)
        line += QStringLiteral(" (") + StationName(*m_table[spot]) + QStringLiteral(")");
    m_view.SetStatusLine(line);
    // The line goes out after each step, but the station only when its acceptance changed, so a
    // listener does not jump to a station for other edits.
    if (m_historyStepShown)
        m_historyStepShown(line, edit && edit->ChangesAcceptance() ? spot : -1);
}

void TVarneloModel::RecordsGoing() {
    // The records are new after the step: no edit, row or mark may point at the old ones.
    m_dotEditing = false;
    // Cleared while the old records still exist; after the replacement this pointer would dangle.
    m_editingRec = nullptr;
    m_view.ShowDotEditPad(false);
    m_view.SpotListEmptied();
}

void TVarneloModel::StepApplied(const TStepApplied& step) {
    // The row count comes first, because RecordsGoing emptied the list and the refresh at the end
    // of ShowHistoryStep needs the new rows.
    if (step.RecordsReplaced)
        m_view.SetListRowCount(m_table.Count());
    ShowHistoryStep(step.FlagsChanged, step.CalibrationChanged);
}

void TVarneloModel::ShowHistoryStep(bool flagsChanged, bool calibrationChanged) {
    // The fit stored the boxes it made: a step over it stores what the boxes are again.
    if (calibrationChanged)
        StoreCalibration(QStringLiteral("元に戻す: "));
    // The buttons and the count depend on the table's flags, so a step that left those alone skips
    // them.
    if (flagsChanged) {
        m_view.RefreshCalibration();
        m_view.SetButtonEnabled(TFormButton::Trace100, !m_table.T100Proccessed());
        ShowNoneAreaCodeCount();
        m_view.SetButtonEnabled(TFormButton::AreaCode, m_table.NoneAreaCodeCount() > 0);
    }
    // A map that cannot be drawn is reported here, so the step still counts as done and the list
    // below is refreshed.
    try {
        RedrawMap(true);
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("地図の再描画: "), e);
    }
    m_view.RefreshList();
}

void TVarneloModel::ShowTableButtons() {
    // An incomplete table stays in sight but reaches no file, and edits wait for its detection.
    const bool table = !m_table.IsEmpty() && TableWhole() == TOutcome::Done;
    for (TFormButton b : {TFormButton::SaveTemp, TFormButton::SaveData})
        m_view.SetButtonEnabled(b, table);
    // Saving stays in reach during an area-code run; what would change the table under it
    // keeps out.
    for (TFormButton b : {TFormButton::Check, TFormButton::AutoFit})
        m_view.SetButtonEnabled(b, table && !m_lookup);
}

void TVarneloModel::AcceptSpot(const TKDataRec* rec) {
    // The acceptance is part of the step: an undo puts the station back into the queue.
    RunUndoable(QStringLiteral("確認"), [this, rec] { m_table.Accept(*rec); });
}

std::vector<TReviewItem> TVarneloModel::ReviewItems() const {
    return m_review.Queue();
}

QString TVarneloModel::StationName(const TKDataRec& rec) const {
    QString name = rec.Prefecture + rec.Name;
    // Records are compared by address, so `rec` must be the table's own record: a copy would meet
    // its original and be taken for a station with a shared name. The whole table is searched at
    // each call.
    const bool shared = std::any_of(m_table.begin(), m_table.end(), [&](const auto& s) {
        return &*s != &rec && s->Name == rec.Name && s->Prefecture == rec.Prefecture;
    });
    if (!shared)
        return name;
    const QString network = rec.KMType == kmtKik_net ? QStringLiteral("Kik-net")
                            : rec.KMType == kmtK_net ? QStringLiteral("K-net")
                                                     : QString();
    // The code tells stations of one name apart; without one, the dot's position with its offset
    // does. XPos 120, OffX 3, YPos 45 and OffY 0 on a K-net station give "(K-net 123, 45)" after
    // the name.
    const QString which =
        !rec.Code.isEmpty()
            ? rec.Code
            : QStringLiteral("%1, %2").arg(rec.XPos + rec.OffX).arg(rec.YPos + rec.OffY);
    return QStringLiteral("%1 (%2)").arg(name, network.isEmpty() ? which : network + u' ' + which);
}

void TVarneloModel::ShowNoneAreaCodeCount() {
    m_view.SetStatusText(QStringLiteral("(残り: ") + IntToStr(m_table.NoneAreaCodeCount()) +
                         QStringLiteral(")"));
}

// ---- workflows ----

bool TVarneloModel::RunWorkflow(const QString& prefix, const std::function<bool()>& first,
                                const std::function<bool()>& further) {
    // `first` brings the table in and `further` completes it. The result tells only that `first`
    // succeeded; whether the table is also whole must be asked of TableWhole.
    m_view.SetButtonEnabled(TFormButton::Start, false);
    QScopedValueRollback<bool> processing(m_processing, true);
    // What belongs to the previous table is dropped before `first` runs, so its fit images,
    // waiting detection and marks note cannot be taken for the new table's.
    m_fitImages.Clear();
    m_tableIncomplete = false;
    m_pendingDetection = nullptr;
    m_files.ForgetReviewMarksNote();
    bool started = false;
    bool whole = false;
    try {
        const bool ok = first();
        // A new or opened table starts a new history; the further steps may add to it.
        m_history.Clear();
        if (!ok) {
            m_view.SetButtonEnabled(TFormButton::Start, true);
        } else {
            started = true;
            const bool completed = further();
            // Counted after `further`, which may still change the table.
            m_table.SetNoneAreaCodeCount(CountNoneAreaCode(m_table.Spots()));
            ShowNoneAreaCodeCount();
            if (m_table.NoneAreaCodeCount() > 0)
                m_view.SetButtonEnabled(TFormButton::AreaCode, true);
            QString line = m_pendingDetection
                               ? QStringLiteral("観測点 %1 点。").arg(Grouped(m_table.Count())) +
                                     WhyText(TOutcome::Incomplete)
                               : QStringLiteral("観測点 %1 点、要確認 %2 点 (F3 で次へ)")
                                     .arg(Grouped(m_table.Count()))
                                     .arg(ReviewItems().size());
            if (!m_files.ReviewMarksNote().isEmpty())
                line += QStringLiteral("、") + m_files.ReviewMarksNote();
            m_view.SetStatusLine(line);
            // Stays false when anything above throws, so an error while the line is made leaves
            // the table incomplete too.
            whole = completed;
        }
    } catch (const std::exception& e) {
        ShowError(prefix, e);
    }
    // A `first` that gave no table leaves this false, and a waiting detection is not recorded
    // here, so that carrying it out later can make the table whole.
    m_tableIncomplete = started && !whole;
    // A start that did not finish can be tried again at once.
    if (started && TableWhole() != TOutcome::Done) {
        m_view.SetButtonEnabled(TFormButton::Start, true);
        // The waiting detection already has its text in the line set above; only an error needs
        // the status line replaced.
        if (!m_pendingDetection)
            m_view.SetStatusLine(WhyText(TOutcome::Incomplete));
    }
    // Last, because the save buttons depend on the flags settled just above.
    ShowTableButtons();
    return started;
}

bool TVarneloModel::TakeCalibrationBoxes() {
    // CreateDat asks this before RunWorkflow, so a bad box stops it while the present table and
    // its history are still untouched.
    if (const auto problem = CheckCalibrationBoxes(m_table.CalibrationTexts(), true)) {
        m_view.ShowError(problem->Text);
        return false;
    }
    Recalc();
    return true;
}

bool TVarneloModel::FetchStartImage(const QString& addendum) {
    // Said once, with what it means for the table; the table's state says the rest.
    return DownloadKyoshinData(addendum);
}

namespace {
const QString kDetectionWaits = QStringLiteral(
    "\n\n画像がないため、観測点の検出はまだです。再取得 (F5) で画像が取れると検出し、表を保存"
    "できるようになります。");
} // namespace

bool TVarneloModel::CreateDat() {
    // The stations are placed with the calibration that the boxes show.
    if (!TakeCalibrationBoxes())
        return false;
    return RunWorkflow(
        QStringLiteral("TVarneloForm.CreateDat: "), [this] { return DownloadFromSite(); },
        [this] {
            const bool image = FetchStartImage(kDetectionWaits);
            bool whole = AddDataToList();
            // CheckSpotList stands left of && so that it runs even when adding the stations
            // reported a failure. Without an image the same check is kept for later, and `whole`
            // tells only how the adding went.
            if (image)
                whole = CheckSpotList() && whole;
            else
                m_pendingDetection = [this] { return CheckSpotList(); };
            // The map is drawn first for the same reason: with `whole` in front, an incomplete
            // table would not be shown.
            return RedrawMap(true) && whole;
        });
}

bool TVarneloModel::EditTempData() {
    return RunWorkflow(
        QStringLiteral("TVarneloForm.EditTempDataClick: "), [this] { return LoadTemp(); },
        [this] {
            // The flags come from the file: without an image the table is whole all the same.
            FetchStartImage(QString());
            // No detection is left waiting here, so only the drawing decides whether the table is
            // whole.
            return RedrawMap(true);
        });
}

bool TVarneloModel::EditData() {
    return RunWorkflow(
        QStringLiteral("TVarneloForm.EditDataClick: "), [this] { return LoadData(); },
        [this] {
            // Stays true without an image: the waiting detection alone then marks the table as
            // incomplete, and no error is reported.
            bool whole = true;
            if (FetchStartImage(kDetectionWaits))
                whole = CheckSpotList2();
            else
                m_pendingDetection = [this] { return CheckSpotList2(); };
            return RedrawMap(true) && whole;
        });
}

void TVarneloModel::WaitWithMessages(int32_t ms, const std::function<bool()>& until) {
    // The loop counts from 0 up to and including the quotient, so it makes one pass more than the
    // division gives: 25 ms gives 2 and three passes of 10 ms, and 0 gives one. From -9 to -1 the
    // quotient is also 0; only -10 and below return at once.
    const int32_t quotient = ms / 10; // C++ division truncates toward zero
    if (quotient < 0)
        return;
    for (int64_t step = 0; step <= quotient; ++step) {
        m_sleep(10);
        m_view.ProcessEvents();
        // Tested after the sleep and the events, so a stop pressed during this pass ends the wait
        // now. Even when `until` holds from the start, one pass is made.
        if (m_stop || (until && until()))
            break;
    }
}

bool TVarneloModel::CanClose() {
    // The question is asked only when there are changes to lose; otherwise closing goes ahead
    // without a word.
    if (!FDirty())
        return true;
    return m_view.AskYesNo(QStringLiteral("リストが変更されています。このまま終了しますか"));
}
