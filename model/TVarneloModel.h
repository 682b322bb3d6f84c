#pragma once

#include "core/Calibration.h"
#include "core/CodeList.h"
#include "core/FileLock.h"
#include "core/KData.h"
#include "core/SpotFiles.h"
#include "core/SpotTable.h"
#include "core/TableUpdate.h"
#include "model/FormView.h"
#include "model/IAreaCodeLookup.h"
#include "model/Outcome.h"
#include "model/SpotEditCommand.h"
#include "model/TEditHistory.h"
#include "model/TFitImageSet.h"
#include "model/TTableFiles.h"
#include "model/TTableReview.h"
#include "model/TUpdateInEffect.h"
#include "monitor/HttpClient.h"
#include "monitor/KyoshinSites.h"
#include "render/MapImages.h"
#include "render/ReviewQueue.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class TAreaCodeRun;

// What the main window owns and flags, and the operations behind its buttons. It reaches the
// screen only through IFormView, so the window, the command-line program and the tests all
// drive the same code.
class TVarneloModel : private ITableStepListener {
    // First: the members below that name its parts are made after it.
    TSpotTable m_table;

public:
    TVarneloModel(IFormView& view, const QString& appDir);
    ~TVarneloModel() override;
    TVarneloModel(const TVarneloModel&) = delete;
    TVarneloModel& operator=(const TVarneloModel&) = delete;

    // The window creation steps: flags, site list, images, code list, calibration, marker.
    void Create();
    // The window destruction steps; also run by the destructor when not run before.
    void Destroy();

    QString AppFile(const QString& name) const;
    const QString& AppDir() const { return m_appDir; }

    // Workflows of the start button; true when the first operation succeeded.
    bool CreateDat();
    bool EditTempData();
    bool EditData();
    // "Kansokuten.datを今日のリストで更新": reads last month's Kansokuten.dat, downloads today's
    // station lists and image as CreateDat does, and makes today's table carrying what last
    // month's decided (CarryTable); new and re-surveyed stations wait in the review queue.
    // Loading last month's table and the update are one undo step apart, and nothing is
    // written but the station lists until a save, which also writes the report.
    bool UpdateDat();
    // What the update changed while its step is in effect (not undone); null otherwise.
    const TTableUpdate* UpdateReport() const;
    // Its counts as one line, as the update's message gives them; empty without an update.
    QString UpdateSummary() const;
    // Waits in 10 ms steps, handling window events, until the time is up or FStop is set;
    // with `until`, also as soon as it gives true (it is asked after every step).
    void WaitWithMessages(int32_t ms, const std::function<bool()>& until = {});
    // The close request: true when the window may close.
    bool CanClose();

    // Monitor sites and image.
    void MakeKyoshinSiteInfo();
    void FreeKyoshinSiteInfo();
    // The sites of Kyoshin.ini; none when it is missing or wrong.
    const std::vector<std::unique_ptr<TKyoshinSpotRec>>& KyoshinSiteInfo() const {
        return m_kyoshinSiteInfo;
    }
    // The site of the image on the map, from the site button at its fetch: 0 "#1", 1 "#2",
    // 2 "新強震モニタ".
    int32_t FKyoshinSite() const { return m_kyoshinSite; }
    // The checked site radio button, as numbered for FKyoshinSite; set with SetSiteButton.
    int SiteButton() const { return m_siteButton; }
    // Where the station lists are downloaded from: Kyoshin.ini's server, else the public one
    // (MakeKyoshinSiteInfo sets it again).
    void SetStationListBaseURL(const QString& url) { m_stationListBaseURL = url; }
    // Fetches the image of the checked site onto the map.
    // A failure is shown followed by `addendum`.
    bool DownloadKyoshinData(const QString& addendum = QString());
    // "再取得": fetches the image again and says so on the status line. When a start could not
    // fetch its image, the detection it left out runs now, which completes the table.
    void FetchImageAgain();
    // A start fetched no image, so its detection waits for one (FetchImageAgain); until then
    // the table is incomplete.
    bool DetectionPending() const { return bool(m_pendingDetection); }
    // Making or opening the table did not finish (DetectionPending, or a step that failed):
    // it is shown, but reaches no file.
    bool TableIncomplete() const { return TableWhole() != TOutcome::Done; }
    // Station registries.
    bool DownloadFromSite();
    bool AddDataToList();
    // Dot detection; false when it failed, having said why.
    bool CheckSpotList();
    bool CheckSpotList2();
    // Map images; false when the spots could not be drawn, having said why.
    bool RedrawMap(bool repaint);
    // The laid monitor image and the display image the spots are drawn on.
    const TMapImages& Images() const { return m_images; }
    // Lays `image` as the monitor image of the map, as a fetch does, without fetching and
    // without keeping it for the fit; shown from the next redraw.
    void SetMonitorImage(const QImage& image) { m_images.BaseBitmap = image; }
    // The display image is whole: set at the end of every redraw, cleared while it draws.
    bool Repaint_OK() const { return m_repaintOK; }
    // Where the last redraw put the selection marker (XPos, YPos); none when it drew none.
    const std::optional<QPoint>& MarkerAt() const { return m_markerAt; }
    // The "描画" group's boxes, used at the next redraw; set with SetDrawOption.
    const TDrawOptions& DrawOptions() const { return m_drawOptions; }
    // "中止": a running batch stops at once, and says so.
    void RequestStop();
    // A batch area-code run is under way (its dialog is open).
    bool AreaCodeRunning() const { return m_lookup != nullptr; }

    // "自動補正": fits a table made from the station lists in this run to the monitor images
    // (calibration boxes, then every spot's pixel), then gives each active station whose dot
    // lies beside its pixel that dot's offsets and switches it on. A loaded table keeps its
    // positions and only gets the second step. Spots whose pixel is known (anchors) stay as
    // they are. Changes spot positions, offsets and flags and the calibration texts, nothing
    // else; an image that cannot be a monitor map is refused and nothing changes.
    TOutcome AutoFit();
    // The images the fit reads: every one fetched since the start workflow (the latest last,
    // at most FitImageLimit) and those added for it.
    static constexpr int FitImageLimit = TFitImageSet::Limit;
    const std::vector<QImage>& FitImages() const { return m_fitImages.Images(); }
    // Forgets them (as the start workflow does), so that the fit reads only those added next.
    void ClearFitImages() { m_fitImages.Clear(); }
    // A PNG or GIF file decoded and laid like a fetched image, added to FitImages; false
    // (with a message) when it cannot be read or decoded.
    bool AddFitImage(const QString& file);
    // Fetches images of the selected site `stepSeconds` apart, going back in time from the
    // usual one, until FitImages holds `count` (at most count - 1 fetches); the shown map
    // stays. False on a failure.
    bool FetchFitImages(int count, int stepSeconds = 5);
    // Where a fitted calibration is remembered for the next start.
    static constexpr const char* CalibrationFileName = "Calibration.ini";

    // Calibration (the "座標変換" group).
    void Recalc();
    // A box of "座標変換" that the calibration, and with `offY` the station import, cannot use:
    // which (0 X0 ... 5 OFF_Y) and why, in the operator's words; none when they all hold.
    struct TBoxProblem {
        int Box;
        QString Text;
    };
    static std::optional<TBoxProblem> CheckCalibrationBoxes(const TCalibrationTexts& boxes,
                                                            bool offY);
    // "再計算": the calibration from the boxes as they stand, said on the status line; refused
    // (with the problem shown) when CheckCalibrationBoxes finds one.
    TOutcome RecalcBoxes();
    // Code list: the built-in one, with NewCodeList.dat's rows over it.
    void LoadCodeList();
    void FreeCodeList();
    const TCodeList& CodeList() const { return m_codeList; }
    bool LookupCodeList(const QString& lon, const QString& lat, int32_t& areaCode,
                        int32_t& prefCode) const;

    // Spot-table files. The saves and the export also run during an area-code run, writing
    // the codes found so far.
    TOutcome SaveData();
    bool LoadData();
    bool SaveTemp();
    bool LoadTemp();
    // "一時保存": SaveTemp as an operation of its own (nothing while another one runs).
    TOutcome SaveWork();
    TOutcome ImportTrace100();
    // Batch area-code assignment ("地域コード"): looks up every spot without an area code.
    void AssignAreaCodes();
    // Lookups of the last batch run that failed or timed out.
    int AreaCodeLookupFailures() const { return m_areaCodeFailures; }
    // How long the lock of a shared file is waited for before an export gives up.
    void SetLockWait(int ms) { m_lockWaitMs = ms; }

    // Edits made on the map, one call each.
    // Switches the spot on or off; its Index.
    int SwitchSpot(const TKDataRec* rec);
    // A switch that a dialog makes (the duplicate check), as the operator's choice: one undo
    // step; true when the spot's Enabled flag changed.
    bool SetSpotEnabled(const TKDataRec* rec, bool enabled);
    // Starts moving the dot of `rec`.
    void BeginDotEdit(const TKDataRec* rec);
    // One press of an arrow of the pad: moves the edited dot by (dx, dy), each -1, 0 or 1,
    // never beyond two pixels from its computed position; true when it moved.
    bool MoveEditingDot(int dx, int dy);
    void EndDotEdit();
    // A dot is being moved, and whose (null before the first BeginDotEdit and after the end).
    bool DotEditing() const { return m_dotEditing; }
    const TKDataRec* EditingRec() const { return m_editingRec; }
    // The next redraw rings the spot of the selected row once (a double-click in the list).
    void MarkSelectedSpot() { m_spotSelected = true; }
    bool SpotSelected() const { return m_spotSelected; }

    // The stations that still need a look (the review queue), in the order of its steps.
    std::vector<TReviewItem> ReviewItems() const;
    // Buttons that need a table: enabled exactly when there is one.
    void ShowTableButtons();
    // The operator has looked at `rec` and accepts it as it is: it leaves the queue, and the
    // fit's doubt about it is cleared (an undo step, so an undo brings the doubt back).
    void AcceptSpot(const TKDataRec* rec);
    bool IsReviewed(const TKDataRec& rec) const { return m_table.IsReviewed(rec); }
    // Prefecture and name, as messages name a station; when another station of the list has
    // the same, also its network and code (or its pixel), so that the two are told apart.
    QString StationName(const TKDataRec& rec) const;

    // The question of "データ保存" for an incomplete table: the fixed question and a line that
    // names what is missing; empty when the table is complete.
    static QString IncompleteQuestion(int32_t noneAreaCodeCount, bool t100Processed);
    // A count with thousands separators, as the status line shows it: 1,749.
    static QString Grouped(int64_t n);

    // The shared public station table (intensity-points.json). Export writes the table to
    // `file`, updating that file when it exists; import gives the matched spots the file's
    // pixels as one undo step. True when done; nothing happens while FProcessing is set (nor,
    // for the import, while a dot is being edited).
    bool ExportPublicTable(const QString& file);
    bool ImportPublicTable(const QString& file);
    // Writes the review queue as it stands to `file` (render/ReviewList.h); true when written.
    bool WriteReviewList(const QString& file);

    // ---- undo history ----
    // Runs one edit of the table as one undo step, named `text`: the table is writable to the
    // edit only, and the values it changed (spots by list position, calibration,
    // T100Proccessed, NoneAreaCodeCount) are recorded before and after. Nothing is recorded
    // when nothing changed; an edit run while another is running belongs to that one's step.
    // The edit does its own redrawing. True when a step was added.
    bool RunUndoable(const QString& text, const std::function<void(TSpotTable& table)>& edit);
    // One step back or forward, then the map and the list show it and the status line says
    // which; nothing while FProcessing is set or an edit is being recorded.
    TOutcome Undo();
    TOutcome Redo();
    bool CanUndo() const { return m_history.Stack().canUndo(); }
    bool CanRedo() const { return m_history.Stack().canRedo(); }
    // For the window's actions and menus (canUndoChanged, undoTextChanged ...); steps go through
    // Undo() and Redo(), which keep out of running operations.
    QUndoStack& UndoStack() { return m_history.Stack(); }

    // The controls of the window that the model reads: a box of "座標変換" (used at the next
    // "再計算"), the site button, a box of "描画" (used at the next redraw).
    void SetCalibrationText(QString TCalibrationTexts::*box, const QString& text);
    void SetCalibrationTexts(const TCalibrationTexts& texts);
    void SetSiteButton(int button);
    void SetDrawOption(bool TDrawOptions::*box, bool on);
    // "Check": runs the duplicate dialog as an operation (nothing while another one runs);
    // true when it ran.
    bool CheckDuplicates(const std::function<void()>& dialog);

    // ---- the state of operations ----
    // What keeps an operation of the table from starting now (Done: nothing). `duringRun`: the
    // operation may run during an area-code run (a save).
    TOutcome Blocked(bool duringRun = false) const;
    // Why an operation did not run, in the operator's words.
    QString WhyText(TOutcome why) const;
    // An operation is running: each one holds it while it runs.
    bool FProcessing() const { return m_processing; }
    // Runs `body` as an operation of its own, as a dialog of the window does: other operations
    // and the undo history keep out meanwhile. False, without running it, while another runs.
    bool RunOperation(const std::function<void()>& body);
    // Unsaved changes, as the undo history keeps them.
    bool FDirty() const { return m_history.Unsaved(); }
    // The table counts as changed without a step of the history (the start of a dot edit).
    void MarkChanged() { m_history.MarkChanged(); }
    // "中止" was pressed (RequestStop) since the running batch started.
    bool FStop() const { return m_stop; }

    // The table being made or edited, read-only: it changes through the operations above and
    // within RunUndoable.
    const TSpotTable& Table() const { return m_table; }
    // Empties the table so that nothing points at its records: the history forgets its steps,
    // no dot is being edited, the list has no rows.
    void EmptyTable();
    // Appends a spot that a front end made itself (the screenshot and measuring tools, the
    // tests), outside the history; its Index becomes its position.
    const TKDataRec* AppendSpot(TKDataRec spot);
    // The flags of such a table as a load gives them (Trace100 applied, spots without an area
    // code), outside the history.
    void SetTableCounts(bool t100Proccessed, int32_t noneAreaCodeCount);

    // ---- what front ends and tests put in ----
    // The clock of the image time stamp; a test's stands still.
    void SetClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // The sleep of the wait. The model's own handles events meanwhile, blocked in the event
    // dispatcher, which keeps an embedded web engine running at its pace; a test's counts.
    void SetSleep(std::function<void(int ms)> sleep) { m_sleep = std::move(sleep); }
    // What makes the reverse-geocoding dialog of a batch run (and makes it the current one);
    // set by the front end that has one (app/AreaCodeDialog.h), unset without a window system.
    void SetAreaCodeLookupMaker(std::function<std::unique_ptr<IAreaCodeLookup>()> make) {
        m_makeAreaCodeLookup = std::move(make);
    }
    // The dialog as a batch run makes it; raises without a maker.
    std::unique_ptr<IAreaCodeLookup> MakeAreaCodeLookup() const;
    // After an undo or redo: the status line just set, and the list position of the one spot
    // whose acceptance in the review queue the step changed (-1 for none). The map editor goes
    // back to that station when it is in the queue again.
    void SetHistoryStepShown(std::function<void(const QString& line, int spot)> shown) {
        m_historyStepShown = std::move(shown);
    }

private:
    // RunUndoable for the model's own edits, which reach the table themselves.
    bool RunUndoable(const QString& text, const std::function<void()>& edit);
    // What the history tells of its steps.
    bool StepsBlocked() const override { return m_processing; }
    void RecordsGoing() override;
    void StepApplied(const TStepApplied& step) override;
    // After an undo or redo step: redraw, refresh the list, and show restored flags.
    // `calibrationChanged`: the step changed the "座標変換" boxes, which the fit stores.
    void ShowHistoryStep(bool flagsChanged, bool calibrationChanged);
    void ShowError(const QString& prefix, const std::exception& e);
    void ShowStepDone(const QUndoCommand* step, bool undone);
    // Undo (`back`) or Redo: one step, or why none was taken.
    TOutcome StepHistory(bool back);
    // False, having said why under `prefix`, when a step of making or opening the table failed:
    // such a table may lack what that step gives (an image's detection), and must reach no file.
    TOutcome TableWhole() const;
    // Says on the status line why `what` did not run, and gives `why` back.
    TOutcome Refuse(TOutcome why, const QString& what);
    // The image of a start; a failure is said in one message, with `addendum` when the start's
    // detection waits for the image.
    bool FetchStartImage(const QString& addendum);
    // New stations are placed with the boxes as shown: false, having said why, when one of
    // them cannot be used.
    bool TakeCalibrationBoxes();
    bool RunAutoFit();
    // The monitor image of the selected site at time `t`, laid over white; raises when it
    // cannot be fetched, and tells whether it decoded (white when not).
    QImage FetchMonitorImage(const QDateTime& t, bool& decodedOk);
    // Decodes a monitor image as PNG or GIF; shows the decoder's error when it fails.
    bool DecodeMonitorImage(const QByteArray& bytes, bool png, QImage& decoded);
    // The boxes of a fitted calibration stored in the program folder, when there is one.
    void LoadStoredCalibration();
    void StoreCalibration(const QString& errorPrefix = QStringLiteral("自動補正: "));
    // The common frame of the three workflows: `first` makes or opens the table, `further`
    // completes it; each returns false when it failed, having said why. A table whose further
    // steps failed is incomplete.
    bool RunWorkflow(const QString& prefix, const std::function<bool()>& first,
                     const std::function<bool()>& further);
    // Writes the table as Kansokuten.dat, or (`work`) Kansokuten.tmp, with its review marks;
    // the error, if any.
    std::optional<QString> SaveTable(bool work);
    // Appends the spots of a spot-table file; true when read.
    bool LoadSpotFile(const QString& fileName, const QString& missingMessage,
                      const QString& errorPrefix, bool skipHeader);
    // The body of ImportTrace100, which runs it as one undo step.
    bool RunTrace100Import();
    // The body of AssignAreaCodes, which runs it as one undo step.
    void RunAreaCodeBatch();
    // Its steps: the dialog made, shown and ready, the learnt list readable (raises when not);
    // then every spot without a code looked up, counted in `run`: true when all were.
    void OpenAreaCodeLookup(std::unique_ptr<IAreaCodeLookup>& dialog, const QString& learntFile);
    bool LookUpAreaCodes(IAreaCodeLookup& dialog, TAreaCodeRun& run);
    // The status label's count of spots without area code.
    void ShowNoneAreaCodeCount();
    // Appends the spots of both station lists of the program folder to `list`, sorted and
    // numbered; raises at the first bad line.
    void ImportStationLists(TKDataList& list) const;
    // The steps of UpdateDat (model/TVarneloModelUpdate.cpp).
    std::optional<TSpotRows> ReadLastMonth();
    bool ApplyUpdate(TSpotRows lastMonth, const TKDataList& today);
    // After a save: writes the update's report beside the table when an update is in effect,
    // and shows `savedLine` on the status line, with the report's name when it was written.
    void WriteUpdateReport(const QString& errorPrefix, const QString& savedLine);
    // After a save of Kansokuten.dat that no update made: the report of an earlier update
    // beside it would describe another table, and goes.
    void RemoveUpdateReport(const QString& errorPrefix);
    // Raises EVarnelo when `file` is one of the program folder's own files.
    void RefuseProgramFile(const QString& file) const;

    IFormView& m_view;
    QString m_appDir;
    bool m_processing = false;
    bool m_stop = false;
    bool m_dotEditing = false;
    const TKDataRec* m_editingRec = nullptr;
    bool m_spotSelected = false;
    int m_siteButton = 2;
    int32_t m_kyoshinSite = 2;
    std::vector<std::unique_ptr<TKyoshinSpotRec>> m_kyoshinSiteInfo;
    QString m_stationListBaseURL = DefaultStationListBaseURL;
    // Today's download page of the station lists; empty for the fixed paths only.
    QString m_stationListFormURL;
    THttpClient m_http;
    TDrawOptions m_drawOptions;
    TMapImages m_images;
    bool m_repaintOK = false;
    std::optional<QPoint> m_markerAt;
    TFitImageSet m_fitImages;
    TCodeList m_codeList;
    std::function<QDateTime()> m_clock = [] { return QDateTime::currentDateTime(); };
    std::function<void(int ms)> m_sleep;
    std::function<std::unique_ptr<IAreaCodeLookup>()> m_makeAreaCodeLookup;
    std::function<void(const QString& line, int spot)> m_historyStepShown;
    bool m_destroyed = false;
    int m_areaCodeFailures = 0;
    TUpdateInEffect m_update;
    // The dialog of the running batch, none outside one.
    IAreaCodeLookup* m_lookup = nullptr;
    // The table's files in the program folder.
    TTableFiles m_files{m_appDir};
    int m_lockWaitMs = TFileLock::DefaultWaitMs;
    bool m_tableIncomplete = false;
    // The detection of a start that fetched no image, run by the next fetch that brings one.
    std::function<bool()> m_pendingDetection;
    // A save or an export is writing (also during an area-code run).
    bool m_saving = false;
    // A save wrote the table while the area-code run's step was open.
    bool m_savedDuringRun = false;
    // The review queue of the table as it stands, and its list.
    TTableReview m_review{m_table, m_images, m_fitImages, m_kyoshinSite};
    // Forgotten whenever a table is made, loaded or freed.
    TEditHistory m_history{m_table, *this};
};
