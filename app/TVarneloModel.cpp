/*
 * Keeps the spot table with its flags, and carries out the window's commands by calling free
 * functions and reporting through the view. The three workflows share RunWorkflow: a first step
 * fetches the registry files or loads a saved table, and further steps fetch the monitor image and
 * redraw the map. FProcessing turns away saves, imports and batch lookups while another run is
 * pumping messages. Map edits and imports go through RunUndoable, whereas loading or rebuilding
 * the table clears the history. Create has to come before the commands, since it fills the site
 * list, code list and calibration.
 */
#include "TVarneloModel.h"

#include "Convert.h"
#include "Detection.h"
#include "Errors.h"
#include "ImageDecode.h"
#include "IniFile.h"
#include "PublicStations.h"
#include "Registry.h"
#include "SpotFiles.h"
#include "StationListForm.h"
#include "TAddressToAreaCodeForm.h"
#include "TFlagGuard.h"
#include "TextFile.h"
#include "Trace100.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <optional>

TVarneloModel::TVarneloModel(IFormView& view, QString appDir)
    : m_view(view), m_appDir(QDir::cleanPath(QDir(appDir).absolutePath())) {
    Sleep = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    // The factory runs when Button9Click asks for a lookup, not here, so the QApplication check is
    // made then. With a plain QCoreApplication it throws, and Button9Click shows that as an error.
    MakeAreaCodeLookup = [this]() -> std::unique_ptr<IAreaCodeLookup> {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            throw EVarnelo(QStringLiteral("The reverse-geocoding dialog needs a window system"));
        // The page's services are settings of Kyoshin.ini: [AreaCode] Geocoder=, Tiles=.
        QUrlQuery query;
        const QString ini = AppFile(QStringLiteral("Kyoshin.ini"));
        if (IsFile(ini)) {
            const TIniFile f = TIniFile::Load(ini);
            for (const char* key : {"Geocoder", "Tiles"}) {
                // The default \x01 marks a key that is not there. Such a key is left out of the
                // query, while a value read as empty is still passed on.
                const QString v = f.Read(QStringLiteral("AreaCode"), QString::fromLatin1(key),
                                         QStringLiteral("\x01"));
                if (v != QStringLiteral("\x01"))
                    query.addQueryItem(QString::fromLatin1(key).toLower(), v);
            }
        }
        auto form = std::make_unique<TAddressToAreaCodeForm>(QApplication::activeWindow(), m_appDir,
                                                             &m_view, query);
        // SetCurrent gets a bare pointer; the form itself goes to the caller, and Button9Click
        // destroys it when the run ends.
        TAddressToAreaCodeForm::SetCurrent(form.get());
        return form;
    };
}

TVarneloModel::~TVarneloModel() {
    Destroy();
}

void TVarneloModel::Create() {
    FDirty = DotEditing = SpotSelected = FStop = FProcessing = T100Proccessed = false;
    NoneAreaCodeCount = 0;
    EditingRec = nullptr;
    Repaint_OK = false;
    // Both start at index 2, the third entry of the site list; DownloadKyoshinData sets
    // FKyoshinSite from SiteButton again at each download.
    SiteButton = 2;
    FKyoshinSite = 2;
    m_view.SetStatusText(QString());
    m_view.SetButtonEnabled(TFormButton::Start, true);
    // Trace100 comes on once a table is loaded or built, AreaCode once spots without a code are
    // counted, and Stop while Button9Click runs.
    m_view.SetButtonEnabled(TFormButton::Trace100, false);
    m_view.SetButtonEnabled(TFormButton::AreaCode, false);
    m_view.SetButtonEnabled(TFormButton::Stop, false);
    MakeKyoshinSiteInfo();
    // The images and the marker are made with the model (TMapImages).
    LoadCodeList();
    Recalc();
}

void TVarneloModel::Destroy() {
    if (m_destroyed)
        return;
    // Set before the work, so the destructor does nothing after an explicit call, even one that
    // failed part way.
    m_destroyed = true;
    m_history.Clear();
    try {
        FreeCodeList();
        // EditingRec is dropped and the view told before the list is cleared, so that nothing goes
        // on using a spot about to vanish.
        EditingRec = nullptr;
        m_view.SpotListEmptied();
        ClearSpotList(KDataList);
        FreeKyoshinSiteInfo();
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.FormDestroy: "), e);
    }
}

QString TVarneloModel::AppFile(const QString& name) const {
    return m_appDir + QLatin1Char('/') + name;
}

void TVarneloModel::ShowError(const QString& prefix, const std::exception& e) {
    m_view.ShowError(prefix + ErrorText(e));
}

// The member hides the free function of the same name, hence the leading :: in the call. An
// exception ends as a message, so Create and other callers carry on.
void TVarneloModel::Recalc() {
    try {
        ::Recalc(CalibrationTexts, Calibration);
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.Recalc: "), e);
    }
}

void TVarneloModel::LoadCodeList() {
    try {
        // The built-in list goes in first and NewCodeList.dat follows into the same CodeList.
        // Button9Click writes that file without touching CodeList, so the codes it finds count
        // from the next load on.
        ReadCodeListLines(SplitLines(DecodeText(DefaultCodeListBytes())), CodeList);
        const QString learnt = AppFile(QStringLiteral("NewCodeList.dat"));
        if (IsFile(learnt)) {
            try {
                ReadCodeListLines(ReadTextFile(learnt), CodeList);
            } catch (const std::exception& e) {
                throw ErrorInFile(learnt, e);
            }
        }
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.LoadCodeList: "), e);
    }
}

void TVarneloModel::FreeCodeList() {
    CodeList.clear();
}

bool TVarneloModel::LookupCodeList(const QString& lon, const QString& lat, int32_t& areaCode,
                                   int32_t& prefCode) const {
    return ::LookupCodeList(CodeList, lon, lat, areaCode, prefCode);
}

void TVarneloModel::SaveData() {
    if (FProcessing)
        return;
    // NoneAreaCodeCount is the result of the last count, not a fresh one, so whatever changes area
    // codes must also update it.
    if (NoneAreaCodeCount > 0 || !T100Proccessed) {
        if (!m_view.AskYesNo(QStringLiteral("データが不完全です。データを保存しますか？")))
            return;
    }
    if (KDataList.IsEmpty())
        return;
    TFlagGuard guard(FProcessing);
    try {
        WriteFileAtomic(AppFile(QStringLiteral("Kansokuten.dat")), MakeDataFile(KDataList));
        // Skipped when the write throws: FDirty then keeps its value, and CanClose still asks
        // about unsaved changes.
        FDirty = false;
        m_history.MarkSaved();
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.Button2Click: "), e);
    }
}

bool TVarneloModel::LoadSpotFile(const QString& fileName, const QString& missingMessage,
                                 const QString& errorPrefix, bool skipHeader) {
    if (DotEditing)
        return false;
    // The history ends here even when the file turns out to be missing.
    m_history.Clear();
    const QString path = AppFile(fileName);
    if (!IsFile(path)) {
        m_view.ShowError(missingMessage);
        return false;
    }
    try {
        const QByteArray bytes = ReadFileBytes(path);
        std::optional<TSpotRows> rows;
        try {
            rows = skipHeader ? ReadDataFile(bytes) : ReadTempFile(bytes);
        } catch (const std::exception& e) {
            throw ErrorInFile(path, e);
        }
        // An empty result ends the load without a message and leaves KDataList as it was.
        if (!rows)
            return false;
        KDataList.Reserve(KDataList.Count() + int(rows->size()));
        for (auto& rec : *rows) {
            // Count is taken before the Add, so the index equals the position: with 3 spots held,
            // the first row read gets 3.
            rec->Index = KDataList.Count();
            rec->PixelSource = psLoaded;
            // One spot with a T100Index other than 255 is enough to count Trace100 as done and
            // keep its button off.
            if (rec->T100Index != 255)
                T100Proccessed = true;
            KDataList.Add(std::move(rec));
        }
    } catch (const std::exception& e) {
        // The rows read before the bad one would stay invisible in the table: a save would then
        // write them over the good file, and the next load would add to them.
        m_view.SpotListEmptied();
        // This empties the whole table, spots held before the load included, so T100Proccessed is
        // lowered with it.
        ClearSpotList(KDataList);
        T100Proccessed = false;
        ShowError(errorPrefix, e);
        return false;
    }
    m_view.SetListRowCount(KDataList.Count());
    m_view.SetButtonEnabled(TFormButton::Trace100, !T100Proccessed);
    return true;
}

bool TVarneloModel::LoadData() {
    return LoadSpotFile(QStringLiteral("Kansokuten.dat"),
                        QStringLiteral("Kansokuten.dat ファイルがありません"),
                        QStringLiteral("TVarneloForm.LoadData: "), true);
}

// Unlike SaveData this asks nothing about missing codes, but it refuses while a dot is being
// edited. It clears FDirty too, so CanClose lets the window go after a temporary save.
void TVarneloModel::SaveTemp() {
    if (DotEditing || KDataList.IsEmpty())
        return;
    try {
        WriteFileAtomic(AppFile(QStringLiteral("Kansokuten.tmp")), MakeTempFile(KDataList));
        FDirty = false;
        m_history.MarkSaved();
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.SaveTemp: "), e);
    }
}

bool TVarneloModel::LoadTemp() {
    return LoadSpotFile(QStringLiteral("Kansokuten.tmp"),
                        QStringLiteral("Kansokuten.tmp ファイルがありません"),
                        QStringLiteral("TVarneloForm.LoadTemp: "), false);
}

void TVarneloModel::Button3Click() {
    // SaveTemp does not look at FProcessing itself; this check keeps the button from saving in the
    // middle of another run.
    if (FProcessing)
        return;
    TFlagGuard guard(FProcessing);
    SaveTemp();
}

void TVarneloModel::ImportTrace100() {
    RunUndoable(QStringLiteral("Trace100"), [this] { RunTrace100Import(); });
}

void TVarneloModel::RunTrace100Import() {
    const QString path = AppFile(QStringLiteral("Trace100.dat"));
    if (!IsFile(path)) {
        m_view.ShowError(QStringLiteral("Trace100.dat がカレントフォルダに見つかりませんでした。"));
        return;
    }
    if (FProcessing)
        return;
    TFlagGuard guard(FProcessing);
    m_view.SetButtonEnabled(TFormButton::Trace100, false);
    try {
        const QStringList lines = ReadTextFile(path);
        if (!lines.isEmpty()) {
            int count = 0;
            try {
                count = ApplyTrace100Lines(lines, KDataList);
            } catch (const std::exception& e) {
                throw ErrorInFile(path, e);
            }
            m_view.ShowMessage(QStringLiteral("インポート数: ") + IntToStr(count));
            // Only a full count finishes the import: with 99 spots applied the flag stays as it
            // was, and the last line of the method turns the button back on if it was false.
            if (count == 100)
                T100Proccessed = true;
        }
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.Button12Click: "), e);
    }
    m_view.SetButtonEnabled(TFormButton::Trace100, !T100Proccessed);
}

// ---- the public station table ----

bool TVarneloModel::ExportPublicTable(const QString& file) {
    if (FProcessing)
        return false;
    TFlagGuard guard(FProcessing);
    try {
        m_view.ShowMessage(ExportPublicTableFile(file, m_appDir, KDataList));
        return true;
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.ExportPublicTable: "), e);
        return false;
    }
}

bool TVarneloModel::ImportPublicTable(const QString& file) {
    if (FProcessing || DotEditing)
        return false;
    // Errors are caught inside the edit, so RunUndoable sees no exception; done carries the
    // outcome out and decides whether the map and list are redrawn.
    bool done = false;
    RunUndoable(QStringLiteral("公開テーブルのインポート"), [&] {
        TFlagGuard guard(FProcessing);
        try {
            m_view.ShowMessage(ImportPublicTableFile(file, m_appDir, KDataList));
            done = true;
        } catch (const std::exception& e) {
            ShowError(QStringLiteral("TVarneloForm.ImportPublicTable: "), e);
        }
    });
    if (done) {
        RedrawMap(true);
        m_view.RefreshList();
    }
    return done;
}

// ---- undo history ----

bool TVarneloModel::RunUndoable(const QString& text, const std::function<void()>& edit) {
    return m_history.Run(text, edit);
}

void TVarneloModel::Undo() {
    m_history.Undo();
}

void TVarneloModel::Redo() {
    m_history.Redo();
}

// Snapshot of the state kept beside the spot records. The values are given by position, so their
// order must match TTableFlags, and SetTableFlags has to copy the same ones back.
TTableFlags TVarneloModel::TableFlags() const {
    return {CalibrationTexts, Calibration, T100Proccessed, NoneAreaCodeCount};
}

void TVarneloModel::SetTableFlags(const TTableFlags& flags) {
    CalibrationTexts = flags.CalibrationTexts;
    Calibration = flags.Calibration;
    T100Proccessed = flags.T100Proccessed;
    NoneAreaCodeCount = flags.NoneAreaCodeCount;
}

// The controls follow the flags in both directions. If a step takes back a Trace100 import that
// had raised T100Proccessed, the flag is false again and the button comes back on; a count of 0
// turns AreaCode off.
void TVarneloModel::ShowHistoryStep(bool flagsChanged) {
    if (flagsChanged) {
        m_view.RefreshCalibration();
        m_view.SetButtonEnabled(TFormButton::Trace100, !T100Proccessed);
        ShowNoneAreaCodeCount();
        m_view.SetButtonEnabled(TFormButton::AreaCode, NoneAreaCodeCount > 0);
    }
    // RedrawMap passes on failures outside the spot drawing. Catching them here lets the list
    // refresh below still run.
    try {
        RedrawMap(true);
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.RedrawMap: "), e);
    }
    m_view.RefreshList();
}

void TVarneloModel::ShowNoneAreaCodeCount() {
    m_view.SetStatusText(QStringLiteral("(残り: ") + IntToStr(NoneAreaCodeCount) +
                         QStringLiteral(")"));
}

// ---- workflows ----

bool TVarneloModel::RunWorkflow(const QString& prefix, const std::function<bool()>& first,
                                const std::function<void()>& further) {
    // A false from first turns Start on again for another try. Once first has succeeded the button
    // stays off, even if a further step throws.
    m_view.SetButtonEnabled(TFormButton::Start, false);
    FProcessing = true;
    bool started = false;
    try {
        if (!first()) {
            m_view.SetButtonEnabled(TFormButton::Start, true);
        } else {
            // Set before the further steps, so a true result says that the table was fetched or
            // opened, not that the steps after it worked.
            started = true;
            further();
            NoneAreaCodeCount = CountNoneAreaCode(KDataList);
            ShowNoneAreaCodeCount();
            if (NoneAreaCodeCount > 0)
                m_view.SetButtonEnabled(TFormButton::AreaCode, true);
        }
    } catch (const std::exception& e) {
        ShowError(prefix, e);
    }
    // A new or opened table starts a new history.
    m_history.Clear();
    FProcessing = false;
    return started;
}

// The image comes before the table because the redraw in DownloadKyoshinData prepares
// DisplayBitmapSL, which CheckSpotList reads. The steps before the last show their own errors and
// the next one still runs; the closing redraw then shows the checked spots.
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

// Goes without the check that EditData makes, so opening a temporary save does not test its spots
// against the new image.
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

// Sleeps in steps of 10 ms, one more than the quotient: 5000 gives 501 steps, about 5.01 seconds,
// and 0 still gives one. Values from -9 to -1 truncate to 0 and also wait one step; -10 and below
// return at once.
void TVarneloModel::WaitWithMessages(int32_t ms) {
    const int32_t quotient = ms / 10; // C++ division truncates toward zero
    if (quotient < 0)
        return;
    for (int64_t step = 0; step <= quotient; ++step) {
        Sleep(10);
        // Window handlers run inside this call, so other commands can arrive here and FProcessing
        // has to be set by then. A stop request is noticed within one step.
        m_view.ProcessEvents();
        if (FStop)
            break;
    }
}

bool TVarneloModel::CanClose() {
    if (!FDirty)
        return true;
    return m_view.AskYesNo(QStringLiteral("リストが変更されています。このまま終了しますか"));
}

// ---- monitor sites and image ----

void TVarneloModel::MakeKyoshinSiteInfo() {
    KyoshinSiteInfo.clear();
    const QString ini = AppFile(QStringLiteral("Kyoshin.ini"));
    try {
        ::MakeKyoshinSiteInfo(ini, KyoshinSiteInfo);
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TZintroMainForm.MakeKyoshinSiteInfo: "), e);
    }
    // A try of its own keeps a fault in the site list from costing the station list addresses. If
    // either read fails both are set back, so a new base is never paired with an old form address.
    try {
        StationListBaseURL = ::StationListBaseURL(ini);
        StationListFormURL = ::StationListFormURL(ini);
    } catch (const std::exception&) {
        // Already reported with the site list; the default server stays.
        StationListBaseURL = DefaultStationListBaseURL;
        StationListFormURL.clear();
    }
}

void TVarneloModel::FreeKyoshinSiteInfo() {
    KyoshinSiteInfo.clear();
}

bool TVarneloModel::DownloadKyoshinData() {
    try {
        // Values other than 0 and 1 become 2, so the index is never negative and only the upper
        // bound needs a check.
        FKyoshinSite = SiteButton == 0 ? 0 : (SiteButton == 1 ? 1 : 2);
        const QDateTime t = ImageTime(Clock());
        // A site list that failed to load may be shorter than the chosen index.
        if (FKyoshinSite >= static_cast<int>(KyoshinSiteInfo.size()))
            throw EVarnelo(QStringLiteral("List index out of bounds (%1)").arg(FKyoshinSite));
        const TKyoshinSpotRec& site = *KyoshinSiteInfo[static_cast<size_t>(FKyoshinSite)];
        const QByteArray body = Http.Get(ExpandImageFile(site.ImageFile, site.BaseURL, t));
        QImage decoded;
        // A stream that does not decode is reported by the decoder; the map then ends white.
        if (site.ImageType == itPng)
            CnvPng2Bmp(body, decoded, &m_view);
        else
            CnvGif2Bmp(body, decoded, &m_view);
        // Until this line BaseBitmap is untouched, so a failed download leaves the former picture.
        // RedrawMap then copies the new one to the display bitmap that the spot checks read.
        LayMonitorImage(Images.BaseBitmap, decoded);
        RedrawMap(true);
        return true;
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.DownloadKyoshinData: "), e);
        return false;
    }
}

// ---- station registries ----

bool TVarneloModel::DownloadFromSite() {
    try {
        // The form is built once and serves both registries; without a form address it stays empty
        // and the download gets a null pointer.
        std::optional<TStationListForm> form;
        if (!StationListFormURL.isEmpty())
            form.emplace(Http, StationListFormURL);
        for (const TRegistryFile* f : {&KnetRegistry, &KikRegistry}) {
            // A body that is no station list never replaces the file of the last good one.
            const QByteArray body =
                DownloadStationList(Http, StationListBaseURL, form ? &*form : nullptr, *f);
            // The files are replaced one by one. If the second download fails the first file is
            // already new, but the false result stops CreateDat before it builds a table from the
            // mixed pair.
            WriteFileAtomic(AppFile(f->FileName), body);
        }
        return true;
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.DownloadFromSite: "), e);
        return false;
    }
}

bool TVarneloModel::AddDataToList() {
    try {
        EditingRec = nullptr;
        m_history.Clear();
        m_view.SpotListEmptied();
        ClearSpotList(KDataList);
        // Stays false until both registries are read, sorted and numbered, so a failure part way
        // leaves it false.
        TableFromStationLists = false;
        for (const TRegistryFile* f : {&KikRegistry, &KnetRegistry}) {
            const QString path = AppFile(f->FileName);
            const QString text = DecodeText(ReadFileBytes(path));
            try {
                // Calibration is used here, so Recalc must have run since the last change to the
                // texts.
                ImportRegistryText(text, f->Kind, Calibration, CalibrationTexts.OffY, CodeList,
                                   KDataList);
            } catch (const std::exception& e) {
                throw ErrorInFile(path, e);
            }
        }
        KDataList.Sort(CompareSpots);
        // Sorting moves the records, so they are numbered only afterwards; SwitchSpot hands Index
        // back to its caller.
        RenumberSpots(KDataList);
        TableFromStationLists = true;
        m_view.SetListRowCount(KDataList.Count());
        m_view.SetButtonEnabled(TFormButton::Trace100, true);
        return true;
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("AddDataToList: "), e);
        return false;
    }
}

// ---- detection and drawing ----

void TVarneloModel::CheckSpotList() {
    // DisplayBitmapSL has to be current, so a RedrawMap must come first. Errors end here as a
    // message, which lets the workflow reach its closing redraw.
    try {
        ::CheckSpotList(KDataList, Images.DisplayBitmapSL, Images.RowWidth(), Images.Background,
                        FKyoshinSite);
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.CheckSpotList: "), e);
    }
}

void TVarneloModel::CheckSpotList2() {
    try {
        ::CheckSpotList2(KDataList, Images.DisplayBitmapSL, Images.RowWidth(), Images.Background,
                         FKyoshinSite);
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.CheckSpotList2: "), e);
    }
}

// Each call starts again from the base image, so marks drawn earlier do not pile up. Repaint_OK is
// false while the bitmap is rebuilt and true again on every way out. An error in drawing the spots
// is shown and the map still repainted; other errors go on to the caller. With repaint false the
// bitmap is only prepared.
void TVarneloModel::RedrawMap(bool repaint) {
    Repaint_OK = false;
    try {
        Images.CopyBaseToDisplay();
        Images.MakeDisplayBitmapSL();
        try {
            Images.DrawSpots(KDataList, DrawOptions, FKyoshinSite, DotEditing, EditingRec,
                             SpotSelected, m_view.SelectedRow());
        } catch (const std::exception& e) {
            ShowError(QStringLiteral("TVarneloForm.DrawSpots: "), e);
        }
    } catch (...) {
        Repaint_OK = true;
        throw;
    }
    Repaint_OK = true;
    if (repaint)
        m_view.RepaintMap();
}

// ---- edits on the map ----

int TVarneloModel::SwitchSpot(PKDataRec rec) {
    // A switch by hand marks the spot as the operator's and settles any doubt about the fit.
    // Nothing is redrawn here; that is left to the caller.
    RunUndoable(QStringLiteral("観測点の切り替え"), [rec] {
        rec->Enabled = !rec->Enabled;
        rec->PixelSource = psOperator;
        rec->FitDoubt = false;
    });
    return rec->Index;
}

// Until EndDotEdit, LoadSpotFile, SaveTemp and ImportPublicTable return at once.
void TVarneloModel::BeginDotEdit(PKDataRec rec) {
    EditingRec = rec;
    DotEditing = true;
}

// Only the sign of dx and dy counts. With OffX at 1, dx = 5 gives 2; the same press again changes
// nothing and, with dy = 0, returns false.
bool TVarneloModel::MoveEditingDot(int dx, int dy) {
    if (!EditingRec)
        return false;
    // An offset read from a file may lie outside the pad's range: it only moves back.
    auto step = [](int32_t& offset, int d) {
        if (d == 0 || (d > 0 && offset >= 2) || (d < 0 && offset <= -2))
            return false;
        offset += d > 0 ? 1 : -1;
        return true;
    };
    bool moved = false;
    // One press is one undo step.
    RunUndoable(QStringLiteral("点の移動"), [&] {
        // Both steps run before the results are joined; calling them inside the || would skip the
        // vertical move whenever the horizontal one succeeded.
        const bool movedX = step(EditingRec->OffX, dx);
        const bool movedY = step(EditingRec->OffY, dy);
        moved = movedX || movedY;
        if (moved) {
            EditingRec->PixelSource = psOperator;
            EditingRec->FitDoubt = false;
        }
    });
    return moved;
}

void TVarneloModel::EndDotEdit() {
    DotEditing = false;
    EditingRec = nullptr;
}

// ---- batch area-code assignment ----

void TVarneloModel::Button9Click() {
    if (KDataList.IsEmpty() || FProcessing)
        return;
    FProcessing = true;
    // A stop left over from an earlier run would otherwise cut the first wait short and end the
    // loop after one lookup.
    FStop = false;
    std::unique_ptr<IAreaCodeLookup> dialog;
    QStringList lines;
    bool redraw = true;
    try {
        dialog = MakeAreaCodeLookup();
        dialog->ShowLookup();
        WaitWithMessages(5000); // the page loads meanwhile
        m_view.SetButtonEnabled(TFormButton::AreaCode, false);
        m_view.SetButtonEnabled(TFormButton::Stop, true);
        // WriteTextFile later gets the complete list, so the lines already learnt are read first;
        // otherwise they would be missing from the new file.
        const QString learnt = AppFile(QStringLiteral("NewCodeList.dat"));
        if (IsFile(learnt))
            lines = ReadTextFile(learnt);
        int n = 0;
        bool ended = false;
        for (const auto& rec : KDataList) {
            if (rec->AreaCode != 0)
                continue;
            // The lookup writes the codes straight into the record; false ends the whole run, not
            // just this spot.
            if (!dialog->DoNow(rec->SKeido, rec->SIdo, rec->AreaCode, rec->PrefCode)) {
                ended = true;
                break;
            }
            lines << IntToStr(rec->AreaCode) + u',' + IntToStr(rec->PrefCode) + u',' + rec->SKeido +
                         u',' + rec->SIdo;
            FDirty = true;
            if (FStop) {
                ended = true;
                break;
            }
            WaitWithMessages(1200);
            if (FStop) {
                ended = true;
                break;
            }
            // Every sixth lookup is followed by a longer pause: six waits of about 1.21 seconds
            // and one of 20.01 make some 27.3 seconds per group. The waits do not say why they
            // returned, so FStop is tested after each.
            if (++n == 6) {
                WaitWithMessages(20000);
                n = 0;
            }
            if (FStop) {
                ended = true;
                break;
            }
        }
        // A run that ended early writes no file and keeps the old count and status. Codes already
        // put into records stay, and FDirty is set for them.
        if (ended) {
            redraw = false;
        } else {
            if (!lines.isEmpty())
                WriteTextFile(learnt, lines);
            NoneAreaCodeCount = CountNoneAreaCode(KDataList);
            m_view.SetStatusText(QStringLiteral("(残り: ") + IntToStr(NoneAreaCodeCount) +
                                 QStringLiteral(")"));
        }
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.Button9Click: "), e);
        redraw = true;
    }
    lines.clear();
    // After an early end the old count is still above zero, so the button comes back for another
    // run.
    if (NoneAreaCodeCount > 0)
        m_view.SetButtonEnabled(TFormButton::AreaCode, true);
    m_view.SetButtonEnabled(TFormButton::Stop, false);
    dialog.reset();
    FProcessing = false;
    if (redraw) {
        RedrawMap(true);
        m_view.RefreshList();
    }
}
