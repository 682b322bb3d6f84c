// The monitor side of the window model: sites and image, station lists, detection, drawing and
// the edits made on the map.

#include "model/TVarneloModel.h"

#include "core/Convert.h"
#include "core/Errors.h"
#include "core/IniFile.h"
#include "core/TextFile.h"
#include "monitor/Detection.h"
#include "monitor/ImageDecode.h"
#include "monitor/PublicStations.h"
#include "monitor/Registry.h"
#include "monitor/StationListForm.h"

#include <QDir>
#include <QFileInfo>
#include <QScopedValueRollback>

#include <optional>

// ---- monitor sites and image ----

void TVarneloModel::MakeKyoshinSiteInfo() {
    // Emptied first, so that a second call does not add the sites twice.
    m_kyoshinSiteInfo.clear();
    const QString ini = AppFile(QStringLiteral("Kyoshin.ini"));
    try {
        ::MakeKyoshinSiteInfo(ini, m_kyoshinSiteInfo);
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TZintroMainForm.MakeKyoshinSiteInfo: "), e);
    }
    // A separate try, so that a bad site list does not keep the addresses from being read. If
    // either read throws, both are reset. An empty form address makes DownloadFromSite work
    // without the form.
    try {
        m_stationListBaseURL = ::StationListBaseURL(ini);
        m_stationListFormURL = ::StationListFormURL(ini);
    } catch (const std::exception&) {
        // Already reported with the site list; the default server stays.
        m_stationListBaseURL = DefaultStationListBaseURL;
        m_stationListFormURL.clear();
    }
}

void TVarneloModel::FreeKyoshinSiteInfo() {
    m_kyoshinSiteInfo.clear();
}

// False means that no image came. One that came but did not decode still returns true, with the
// decoder's message already shown.
bool TVarneloModel::DownloadKyoshinData(const QString& addendum) {
    try {
        // Buttons 0 and 1 map to themselves and everything else to site 2, so a value of -1 or 5
        // also gives 2.
        m_kyoshinSite = m_siteButton == 0 ? 0 : (m_siteButton == 1 ? 1 : 2);
        bool decoded = false;
        // The fetch can throw, and then the assignment does not happen and the earlier image stays
        // on the map.
        m_images.BaseBitmap = FetchMonitorImage(ImageTime(m_clock()), decoded);
        // An undecoded image is shown but not kept, so that the fit does not read a map without
        // dots.
        if (decoded)
            m_fitImages.Keep(m_images.BaseBitmap);
        RedrawMap(true);
        return true;
    } catch (const std::exception& e) {
        m_view.ShowError(QStringLiteral("TVarneloForm.DownloadKyoshinData: ") + ErrorText(e) +
                         addendum);
        return false;
    }
}

// Does two jobs: it fetches a new image, and it finishes a start whose detection is still pending.
// When the fetch fails the pending detection is kept, so the next try can still run it.
void TVarneloModel::FetchImageAgain() {
    const QDateTime t = ImageTime(m_clock());
    const bool pending = bool(m_pendingDetection);
    if (!DownloadKyoshinData(pending ? QStringLiteral("\n\n観測点の検出はまだです。")
                                     : QString())) {
        m_view.SetStatusLine(QStringLiteral("画像を取得できませんでした"));
        return;
    }
    const QString fetched = QStringLiteral("%1 の画像を取得しました (自動補正の画像 %2 枚)")
                                .arg(t.toString(QStringLiteral("HH:mm:ss")))
                                .arg(m_fitImages.Count());
    if (!pending) {
        m_view.SetStatusLine(fetched);
        return;
    }
    // The start's detection, on the image that has come: the table is what the start makes.
    const std::function<bool()> detect = std::move(m_pendingDetection);
    // A moved-from std::function has no specified content. The explicit null makes the next fetch
    // see nothing pending, whether or not this detection succeeds.
    m_pendingDetection = nullptr;
    {
        // The inner block ends m_processing before the list and the buttons are refreshed below.
        QScopedValueRollback<bool> processing(m_processing, true);
        const bool detected = detect();
        // The detected table is the starting point, so there is nothing before it to go back to.
        m_history.Clear();
        m_tableIncomplete = !detected;
        RedrawMap(true);
    }
    // Done for a failed detection as well, since the table may have changed before it stopped.
    m_view.RefreshList();
    ShowTableButtons();
    if (m_tableIncomplete) {
        m_view.SetStatusLine(fetched + QStringLiteral("。") + WhyText(TOutcome::Incomplete));
        return;
    }
    // The start is complete now: one table a run, as after any start.
    m_view.SetButtonEnabled(TFormButton::Start, false);
    m_view.SetStatusLine(fetched + QStringLiteral("。観測点を検出しました: 観測点 %1 点、要確認 %2 "
                                                  "点 (F3 で次へ)")
                                       .arg(Grouped(m_table.Count()))
                                       .arg(ReviewItems().size()));
}

// Returns a new image and leaves storing it to the caller. A missing site or a failed request
// throws, while an undecodable image only sets decodedOk to false.
QImage TVarneloModel::FetchMonitorImage(const QDateTime& t, bool& decodedOk) {
    // The index counts from 0 and the message from 1: index 2 with two sites reports the third
    // site as missing.
    if (m_kyoshinSite >= static_cast<int>(m_kyoshinSiteInfo.size()))
        throw EVarnelo(
            QStringLiteral("Kyoshin.ini に %1 番目のサイトがありません").arg(m_kyoshinSite + 1));
    const TKyoshinSpotRec& site = *m_kyoshinSiteInfo[static_cast<size_t>(m_kyoshinSite)];
    const QByteArray body = m_http.Get(ExpandImageFile(site.ImageFile, site.BaseURL, t));
    QImage decoded;
    // A stream that does not decode is reported with the decoder's reason; the map then ends white.
    decodedOk = DecodeMonitorImage(body, site.ImageType == itPng, decoded);
    // QImage copies on write, so drawing on this copy leaves the base image as it is.
    QImage laid = m_images.BaseBitmap;
    LayMonitorImage(laid, decoded);
    return laid;
}

// A failure is shown here and returned, not thrown, so the caller decides whether to go on.
bool TVarneloModel::DecodeMonitorImage(const QByteArray& bytes, bool png, QImage& decoded) {
    QString error;
    const bool ok = png ? CnvPng2Bmp(bytes, decoded, &error) : CnvGif2Bmp(bytes, decoded, &error);
    if (!ok)
        m_view.ShowError(error);
    return ok;
}

// Adds older images to those kept for the fit. False means that it was busy, that a fetch failed
// or that an image did not decode; images kept before that stay.
bool TVarneloModel::FetchFitImages(int count, int stepSeconds) {
    if (m_processing)
        return false;
    QScopedValueRollback<bool> processing(m_processing, true);
    try {
        const QDateTime usual = ImageTime(m_clock());
        bool allDecoded = true;
        // Starts at 1 because 0 would be the usual image. With a count of 4 and a step of 5 the
        // times are 5, 10 and 15 seconds earlier. The second condition ends the loop once enough
        // are kept. An undecoded image uses up its turn, with no older one fetched in its place.
        for (int k = 1; k < count && m_fitImages.Count() < std::min(count, FitImageLimit); ++k) {
            bool decoded = false;
            const QImage image =
                FetchMonitorImage(usual.addSecs(-qint64(k) * stepSeconds), decoded);
            if (decoded)
                m_fitImages.Keep(image);
            allDecoded = allDecoded && decoded;
        }
        return allDecoded;
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("自動補正の画像の取得: "), e);
        return false;
    }
}

// The limit is thrown as an error inside the try, so it is reported in the same way as an
// unreadable file.
bool TVarneloModel::AddFitImage(const QString& file) {
    try {
        // An image beyond the limit would push the first ones out, the start image with them.
        if (m_fitImages.Full())
            throw EVarnelo(QStringLiteral("\"%1\" は読みません。自動補正が読む画像は %2 枚までで、"
                                          "すでに %2 枚あります")
                               .arg(file)
                               .arg(FitImageLimit));
        // As large as a fetched image may be, and only from a regular file: a pipe would block.
        const QByteArray bytes = ReadRegularFile(file, THttpSettings().MaxBodyBytes);
        QImage decoded;
        // By its signature, as a site names its type: PNG, else GIF.
        if (!DecodeMonitorImage(bytes, bytes.startsWith("\x89PNG"), decoded))
            return false;
        // Laid over the base like a fetched image, so the fit gets both kinds in the same form.
        QImage laid = m_images.BaseBitmap;
        LayMonitorImage(laid, decoded);
        m_fitImages.Keep(laid);
        return true;
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("自動補正の画像の追加: "), e);
        return false;
    }
}

// ---- station registries ----

bool TVarneloModel::DownloadFromSite() {
    try {
        // One form object serves both registries, and it is made only when an address is
        // configured.
        std::optional<TStationListForm> form;
        if (!m_stationListFormURL.isEmpty())
            form.emplace(m_http, m_stationListFormURL);
        for (const TRegistryFile* f : {&KnetRegistry, &KikRegistry}) {
            // A body that is no station list never replaces the file of the last good one.
            const QByteArray body =
                DownloadStationList(m_http, m_stationListBaseURL, form ? &*form : nullptr, *f);
            // Each file is written as soon as its body has come. If the second download fails, the
            // first file is already the new one.
            WriteFileAtomic(AppFile(f->FileName), body);
        }
        return true;
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.DownloadFromSite: "), e);
        return false;
    }
}

// Rebuilds the table from the two registry files. The old rows go first, so a failure does not
// bring them back.
bool TVarneloModel::AddDataToList() {
    try {
        EmptyTable();
        TKDataList lists;
        try {
            ImportStationLists(lists);
        } catch (...) {
            // The rows read before the bad line stay, as the lists were read into the table.
            m_table.Replace(std::move(lists));
            // On to the outer handler for the message. The steps after the try, such as marking
            // the table as made from station lists, are skipped.
            throw;
        }
        m_table.Replace(std::move(lists));
        // RunAutoFit passes this on to the fit.
        m_table.SetFromStationLists(true);
        m_view.SetListRowCount(m_table.Count());
        m_view.SetButtonEnabled(TFormButton::Trace100, true);
        return true;
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("AddDataToList: "), e);
        return false;
    }
}

void TVarneloModel::ImportStationLists(TKDataList& list) const {
    // Built once and used for both files.
    const TCodeIndex codes(m_codeList);
    for (const TRegistryFile* f : {&KikRegistry, &KnetRegistry}) {
        const QString path = AppFile(f->FileName);
        const QString text = DecodeText(ReadFileBytes(path));
        // Names the file in errors from its text. The read above stands outside this try and
        // reports for itself.
        try {
            ImportRegistryText(text, f->Kind, m_table.Calibration(),
                               m_table.CalibrationTexts().OffY, codes, list);
        } catch (const std::exception& e) {
            throw ErrorInFile(path, e);
        }
    }
    // Sorted once both files are in, and numbered after that, so that the numbers follow the
    // sorted order.
    SortSpots(list);
    RenumberSpots(list);
}

// ---- detection and drawing ----

bool TVarneloModel::CheckSpotList() {
    // The "::" is needed: without it the name finds this method, not the detection function. The
    // scan works on the bitmap that RedrawMap prepares, so that must come first.
    try {
        ::CheckSpotList(m_table.Records(), m_images.DisplayBitmapSL, m_images.RowWidth(),
                        m_images.Background, m_kyoshinSite);
        return true;
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.CheckSpotList: "), e);
        return false;
    }
}

bool TVarneloModel::CheckSpotList2() {
    // Same wrapping as CheckSpotList, around the second detection function.
    try {
        ::CheckSpotList2(m_table.Records(), m_images.DisplayBitmapSL, m_images.RowWidth(),
                         m_images.Background, m_kyoshinSite);
        return true;
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.CheckSpotList2: "), e);
        return false;
    }
}

// Builds the display from the base image and draws the spots on it. An error in drawing is
// reported and gives false, and the map is still repainted if asked; an error while copying the
// images goes on to the caller.
bool TVarneloModel::RedrawMap(bool repaint) {
    // Down while the bitmaps are being rebuilt, and raised again on both ways out, so that an
    // exception does not leave it down.
    m_repaintOK = false;
    bool drawn = true;
    try {
        m_images.CopyBaseToDisplay();
        m_images.MakeDisplayBitmapSL();
        try {
            // Taken before m_spotSelected is handed to DrawSpots. The marker position is cleared
            // ahead of the drawing, so a drawing that fails leaves no old position behind.
            const bool marking = m_spotSelected;
            const int row = m_view.SelectedRow();
            m_markerAt.reset();
            m_images.DrawSpots(m_table.Spots(), m_drawOptions, m_kyoshinSite, m_dotEditing,
                               m_editingRec, m_spotSelected, row);
            // The selected row may be -1 or past the end of a table that has just shrunk, so it is
            // checked before it is used as an index.
            if (marking && row >= 0 && row < m_table.Count())
                m_markerAt = QPoint(m_table[row]->XPos, m_table[row]->YPos);
        } catch (const std::exception& e) {
            ShowError(QStringLiteral("TVarneloForm.DrawSpots: "), e);
            drawn = false;
        }
    } catch (...) {
        m_repaintOK = true;
        throw;
    }
    m_repaintOK = true;
    if (repaint)
        m_view.RepaintMap();
    return drawn;
}

// ---- edits on the map ----

int TVarneloModel::SwitchSpot(const TKDataRec* rec) {
    RunUndoable(QStringLiteral("観測点の切り替え"), [this, rec] { m_table.Switch(*rec); });
    return rec->Index;
}

// Returns whether the row really changed, carried out of the undo step by the captured variable.
bool TVarneloModel::SetSpotEnabled(const TKDataRec* rec, bool enabled) {
    bool changed = false;
    RunUndoable(QStringLiteral("観測点の切り替え"),
                [&] { changed = m_table.SetEnabled(*rec, enabled); });
    return changed;
}

// Keeps the pointer, not a copy, so the row must live until EndDotEdit. Loading, the public import
// and the fit refuse while m_dotEditing is set.
void TVarneloModel::BeginDotEdit(const TKDataRec* rec) {
    m_editingRec = rec;
    m_dotEditing = true;
}

bool TVarneloModel::MoveEditingDot(int dx, int dy) {
    // Without a row being edited there is nothing to move, and no undo step is begun.
    if (!m_editingRec)
        return false;
    bool moved = false;
    // One press is one undo step.
    RunUndoable(QStringLiteral("点の移動"),
                [&] { moved = m_table.MoveDot(*m_editingRec, dx, dy); });
    return moved;
}

// Flag and pointer are cleared together, so that neither outlasts the other.
void TVarneloModel::EndDotEdit() {
    m_dotEditing = false;
    m_editingRec = nullptr;
}
