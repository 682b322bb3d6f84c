// "Kansokuten.datを今日のリストで更新": last month's table brought to today's station lists.

#include "model/TVarneloModel.h"

#include "core/Errors.h"
#include "core/TextFile.h"
#include "model/TTableReplaceCommand.h"
#include "monitor/Detection.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

bool HasTrace100(const TKDataList& list) {
    return std::any_of(list.begin(), list.end(),
                       [](const TKDataRec* r) { return r->T100Index != 255; });
}

// The rows of a clean copy of `image`, which detection may write into.
struct TScratch {
    QImage Image;
    std::vector<QRgb*> Rows;
    explicit TScratch(const QImage& image) : Image(image.copy()) {
        Rows.resize(size_t(Image.height()));
        for (int y = 0; y < Image.height(); ++y)
            Rows[size_t(y)] = reinterpret_cast<QRgb*>(Image.scanLine(y));
    }
    QRgb Background() const { return Rows.empty() ? 0 : Rows[0][Image.width() - 1]; }
};

} // namespace

bool TVarneloModel::UpdateDat() {
    m_update.reset();
    m_updateInEffect = false;
    std::optional<TSpotRows> lastMonth;
    TKDataList today;
    return RunWorkflow(
        QStringLiteral("TVarneloForm.UpdateDat: "),
        [&] {
            // Every input is checked before anything changes: no table, a table that does not
            // load or lists that do not import leave the window as it was.
            lastMonth = ReadLastMonth();
            if (!lastMonth || !DownloadFromSite())
                return false;
            try {
                ImportStationLists(today);
                return true;
            } catch (const std::exception& e) {
                ShowError(QStringLiteral("AddDataToList: "), e);
                return false;
            }
        },
        [&] {
            DownloadKyoshinData();
            ApplyUpdate(std::move(*lastMonth), today);
        });
}

std::optional<TSpotRows> TVarneloModel::ReadLastMonth() {
    if (m_dotEditing)
        return std::nullopt;
    const QString path = AppFile(QStringLiteral("Kansokuten.dat"));
    if (NothingAt(path)) {
        m_view.ShowError(QStringLiteral("Kansokuten.dat ファイルがありません"));
        return std::nullopt;
    }
    try {
        const QByteArray bytes = ReadSpotFileBytes(path);
        std::optional<TSpotRows> rows;
        try {
            rows = ReadDataFile(bytes);
            // Nothing to carry is no update; a header alone is a table without stations.
            if (!rows)
                throw EVarnelo(QStringLiteral("the file is empty"));
        } catch (const std::exception& e) {
            throw ErrorInFile(path, e);
        }
        return rows;
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.LoadData: "), e);
        return std::nullopt;
    }
}

void TVarneloModel::ApplyUpdate(TSpotRows lastMonth, TKDataList& today) {
    // Last month's table as loaded: what an undo of the update brings back.
    EmptyTable();
    m_table.Reserve(int(lastMonth.size()));
    for (auto& rec : lastMonth) {
        rec->Index = m_table.Count();
        rec->PixelSource = psLoaded;
        m_table.Add(std::move(rec));
    }
    m_table.SetT100Proccessed(HasTrace100(m_table.Spots()));
    m_table.SetNoneAreaCodeCount(CountNoneAreaCode(m_table.Spots()));
    TTableState before = CaptureState(m_table, false);

    // Today's stations are detected as on a new table, on the image as fetched; the carried
    // ones then keep last month's switch and get the colour at their own pixel.
    {
        TScratch scratch(m_images.BaseBitmap);
        ::CheckSpotList(today, scratch.Rows, scratch.Image.width(), scratch.Background(),
                        m_kyoshinSite);
    }
    TTableUpdate update = CarryTable(m_table.Spots(), today);
    for (auto* spot : today)
        if (spot->PixelSource == psCarried)
            spot->OnColor = false;
    {
        TScratch scratch(m_images.BaseBitmap);
        ::CheckSpotList2(today, scratch.Rows, scratch.Image.width(), scratch.Background(),
                         m_kyoshinSite);
    }

    EmptyTable();
    m_table.Replace(std::move(today));
    m_table.SetFromStationLists(true);
    m_table.SetT100Proccessed(HasTrace100(m_table.Spots()));
    m_table.SetNoneAreaCodeCount(CountNoneAreaCode(m_table.Spots()));
    m_update = std::move(update);
    m_updateInEffect = true;
    m_history.Push(new TTableReplaceCommand(m_table, *this, QStringLiteral("今日のリストで更新"),
                                            std::move(before), CaptureState(m_table, false),
                                            [this](bool after) {
                                                m_updateInEffect = after;
                                                // The updated table is made from the station lists;
                                                // last month's was loaded.
                                                m_table.SetFromStationLists(after);
                                            }));
    m_view.SetListRowCount(m_table.Count());
    m_view.SetButtonEnabled(TFormButton::Trace100, !m_table.T100Proccessed());
    RedrawMap(true);
    m_view.ShowMessage(UpdateSummary());
}

const TTableUpdate* TVarneloModel::UpdateReport() const {
    return m_update && m_updateInEffect ? &*m_update : nullptr;
}

QString TVarneloModel::UpdateSummary() const {
    const TTableUpdate* u = UpdateReport();
    if (!u)
        return QString();
    return QStringLiteral("今日のリストで更新: 引き継ぎ %1 点 (名前の変更 %2 点), 座標の変更 %3 "
                          "点, 新しい観測点 %4 点, なくなった観測点 %5 点 (報告は保存のときに %6 "
                          "へ)")
        .arg(Grouped(u->Carried))
        .arg(Grouped(u->Renamed))
        .arg(Grouped(u->Resurveyed))
        .arg(Grouped(u->New))
        .arg(Grouped(u->Gone))
        .arg(UpdateReportFileName);
}

void TVarneloModel::RemoveUpdateReport(const QString& errorPrefix) {
    const QString path = AppFile(UpdateReportFileName);
    if (NothingAt(path))
        return;
    // A link goes, not the file it names: that one may be another table's report.
    if (!QFileInfo(path).isSymLink() && !IsFile(path))
        return;
    QFile report(path);
    if (!report.remove())
        ShowError(errorPrefix,
                  EVarnelo(QStringLiteral("%1 is the report of an earlier update, not of this "
                                          "table, and cannot be removed: %2")
                               .arg(path, report.errorString())));
}

void TVarneloModel::WriteUpdateReport(const QString& errorPrefix, const QString& savedLine) {
    const TTableUpdate* u = UpdateReport();
    if (!u) {
        m_view.SetStatusLine(savedLine);
        return;
    }
    try {
        WriteFileAtomic(AppFile(UpdateReportFileName), MakeUpdateReport(*u));
        m_view.SetStatusLine(savedLine + QStringLiteral("、更新の報告は ") + UpdateReportFileName +
                             QStringLiteral(" に"));
    } catch (const std::exception& e) {
        m_view.SetStatusLine(savedLine);
        ShowError(errorPrefix, e);
    }
}
