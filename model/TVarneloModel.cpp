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
    m_sleep = [](int ms) { HandleEventsFor(ms); };
}

TVarneloModel::~TVarneloModel() {
    Destroy();
}

void TVarneloModel::Create() {
    m_dirty = m_dotEditing = m_spotSelected = m_stop = m_processing = false;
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
    LoadStoredCalibration();
    Recalc();
    // The boxes show the calibration in use, a stored one included.
    m_view.RefreshCalibration();
}

void TVarneloModel::Destroy() {
    if (m_destroyed)
        return;
    m_destroyed = true;
    m_history.Clear();
    m_update.reset();
    m_updateInEffect = false;
    try {
        FreeCodeList();
        EmptyTable();
        FreeKyoshinSiteInfo();
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.FormDestroy: "), e);
    }
}

void TVarneloModel::EmptyTable() {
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
    ++m_errorsShown;
    m_view.ShowError(prefix + ErrorText(e));
}

bool TVarneloModel::TableWhole(const QString& prefix) {
    if (!m_tableIncomplete)
        return true;
    m_view.ShowError(prefix + QStringLiteral("nothing was written, because making or opening the "
                                             "table reported an error; make or open it again"));
    return false;
}

void TVarneloModel::Recalc() {
    try {
        m_table.Recalc();
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.Recalc: "), e);
    }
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
    return RunOperation(dialog);
}

bool TVarneloModel::RunOperation(const std::function<void()>& body) {
    if (m_processing)
        return false;
    QScopedValueRollback<bool> processing(m_processing, true);
    body();
    return true;
}

void TVarneloModel::LoadCodeList() {
    try {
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
    spot.Index = m_table.Count();
    return m_table.Add(std::make_unique<TKDataRec>(std::move(spot)));
}

void TVarneloModel::Undo() {
    ShowStepDone(m_history.Undo(), true);
}

void TVarneloModel::Redo() {
    ShowStepDone(m_history.Redo(), false);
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
    const int spot = edit && edit->Focus() < m_table.Count() ? edit->Focus() : -1;
    if (spot >= 0)
        line += QStringLiteral(" (") + StationName(*m_table[spot]) + QStringLiteral(")");
    m_view.SetStatusLine(line);
    if (m_historyStepShown)
        m_historyStepShown(line, edit && edit->ChangesAcceptance() ? spot : -1);
}

void TVarneloModel::RecordsGoing() {
    // The records are new after the step: no edit, row or mark may point at the old ones.
    m_dotEditing = false;
    m_editingRec = nullptr;
    m_view.ShowDotEditPad(false);
    m_view.SpotListEmptied();
}

void TVarneloModel::StepApplied(const TStepApplied& step) {
    if (step.RecordsReplaced)
        m_view.SetListRowCount(m_table.Count());
    ShowHistoryStep(step.FlagsChanged, step.CalibrationChanged);
}

void TVarneloModel::ShowHistoryStep(bool flagsChanged, bool calibrationChanged) {
    // The fit stored the boxes it made: a step over it stores what the boxes are again.
    if (calibrationChanged)
        StoreCalibration(QStringLiteral("TVarneloForm.Undo: "));
    if (flagsChanged) {
        m_view.RefreshCalibration();
        m_view.SetButtonEnabled(TFormButton::Trace100, !m_table.T100Proccessed());
        ShowNoneAreaCodeCount();
        m_view.SetButtonEnabled(TFormButton::AreaCode, m_table.NoneAreaCodeCount() > 0);
    }
    try {
        RedrawMap(true);
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.RedrawMap: "), e);
    }
    m_view.RefreshList();
}

void TVarneloModel::ShowTableButtons() {
    const bool table = !m_table.IsEmpty();
    for (TFormButton b :
         {TFormButton::Check, TFormButton::SaveTemp, TFormButton::SaveData, TFormButton::AutoFit})
        m_view.SetButtonEnabled(b, table);
}

void TVarneloModel::AcceptSpot(const TKDataRec* rec) {
    // The acceptance is part of the step: an undo puts the station back into the queue.
    RunUndoable(QStringLiteral("確認"), [this, rec] { m_table.Accept(*rec); });
}

std::vector<TReviewItem> TVarneloModel::ReviewItems() const {
    return ReviewQueue(m_table.Spots(), m_images.BaseBitmap, m_kyoshinSite, m_table.Reviewed());
}

QString TVarneloModel::StationName(const TKDataRec& rec) const {
    QString name = rec.Prefecture + rec.Name;
    const bool shared = std::any_of(m_table.begin(), m_table.end(), [&](const auto& s) {
        return &*s != &rec && s->Name == rec.Name && s->Prefecture == rec.Prefecture;
    });
    if (!shared)
        return name;
    const QString network = rec.KMType == kmtKik_net ? QStringLiteral("Kik-net")
                            : rec.KMType == kmtK_net ? QStringLiteral("K-net")
                                                     : QString();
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
                                const std::function<void()>& further) {
    m_view.SetButtonEnabled(TFormButton::Start, false);
    QScopedValueRollback<bool> processing(m_processing, true);
    m_fitImages.clear();
    m_tableIncomplete = false;
    const int errors = m_errorsShown;
    m_reviewMarksNote.clear();
    bool started = false;
    try {
        const bool ok = first();
        // A new or opened table starts a new history; the further steps may add to it.
        m_history.Clear();
        if (!ok) {
            m_view.SetButtonEnabled(TFormButton::Start, true);
        } else {
            started = true;
            further();
            m_table.SetNoneAreaCodeCount(CountNoneAreaCode(m_table.Spots()));
            ShowNoneAreaCodeCount();
            if (m_table.NoneAreaCodeCount() > 0)
                m_view.SetButtonEnabled(TFormButton::AreaCode, true);
            QString line = QStringLiteral("観測点 %1 点、要確認 %2 点 (F3 で次へ)")
                               .arg(Grouped(m_table.Count()))
                               .arg(ReviewItems().size());
            if (!m_reviewMarksNote.isEmpty())
                line += QStringLiteral("、") + m_reviewMarksNote;
            m_view.SetStatusLine(line);
        }
    } catch (const std::exception& e) {
        ShowError(prefix, e);
    }
    m_tableIncomplete = started && m_errorsShown != errors;
    ShowTableButtons();
    return started;
}

bool TVarneloModel::CreateDat() {
    return RunWorkflow(
        QStringLiteral("TVarneloForm.CreateDat: "), [this] { return DownloadFromSite(); },
        [this] {
            DownloadKyoshinData();
            AddDataToList();
            CheckSpotList();
            RedrawMap(true);
        });
}

bool TVarneloModel::EditTempData() {
    return RunWorkflow(
        QStringLiteral("TVarneloForm.EditTempDataClick: "), [this] { return LoadTemp(); },
        [this] {
            DownloadKyoshinData();
            RedrawMap(true);
        });
}

bool TVarneloModel::EditData() {
    return RunWorkflow(
        QStringLiteral("TVarneloForm.EditDataClick: "), [this] { return LoadData(); },
        [this] {
            DownloadKyoshinData();
            CheckSpotList2();
            RedrawMap(true);
        });
}

void TVarneloModel::WaitWithMessages(int32_t ms, const std::function<bool()>& until) {
    const int32_t quotient = ms / 10; // C++ division truncates toward zero
    if (quotient < 0)
        return;
    for (int64_t step = 0; step <= quotient; ++step) {
        m_sleep(10);
        m_view.ProcessEvents();
        if (m_stop || (until && until()))
            break;
    }
}

bool TVarneloModel::CanClose() {
    if (!m_dirty)
        return true;
    return m_view.AskYesNo(QStringLiteral("リストが変更されています。このまま終了しますか"));
}
