// "Kansokuten.datを今日のリストで更新": last month's table brought to today's station lists.

#include "model/TVarneloModel.h"

#include "core/Errors.h"
#include "core/ReviewMarksFile.h"
#include "core/TextFile.h"
#include "model/TTableReplaceCommand.h"
#include "monitor/UpdateTable.h"

#include <QFile>
#include <QFileInfo>

bool TVarneloModel::UpdateDat() {
    // Today's new stations are placed with the calibration that the boxes show.
    if (!TakeCalibrationBoxes())
        return false;
    m_update.Forget();
    std::optional<TSpotRows> lastMonth;
    TKDataList today;
    return RunWorkflow(
        QStringLiteral("今日のリストで更新: "),
        [&] {
            // Every input is checked before anything changes: no table, a table that does not
            // load, lists that do not import or no image (the update detects on it) leave the
            // window as it was.
            lastMonth = ReadLastMonth();
            if (!lastMonth || !DownloadFromSite())
                return false;
            try {
                ImportStationLists(today);
            } catch (const std::exception& e) {
                ShowError(QStringLiteral("AddDataToList: "), e);
                return false;
            }
            return DownloadKyoshinData(QStringLiteral(
                "\n\n画像がないため、更新しませんでした。画像が取れるようになってから、もう一度 "
                "開始 > 更新 を選んでください。"));
        },
        [&] { return ApplyUpdate(std::move(*lastMonth), today); });
}

std::optional<TSpotRows> TVarneloModel::ReadLastMonth() {
    if (m_dotEditing)
        return std::nullopt;
    const QString path = AppFile(QStringLiteral("Kansokuten.dat"));
    if (TTableFiles::NothingAt(path)) {
        m_view.ShowError(QStringLiteral("Kansokuten.dat ファイルがありません"));
        return std::nullopt;
    }
    TTableFiles::TRead read = m_files.Read(QStringLiteral("Kansokuten.dat"), true);
    if (read.Error) {
        m_view.ShowError(QStringLiteral("TVarneloForm.LoadData: ") + *read.Error);
        return std::nullopt;
    }
    // Nothing to carry is no update; a header alone is a table without stations.
    if (!read.Rows) {
        ShowError(QStringLiteral("TVarneloForm.LoadData: "),
                  ErrorInFile(path, EVarnelo(QStringLiteral("ファイルが空です"))));
        return std::nullopt;
    }
    // The table holds no station codes; its marks do, and with them a code that today's list
    // gives at last month's place is reported. Without them the update goes on.
    bool absent = true;
    if (const auto kept =
            m_files.ReadMarks(QStringLiteral("Kansokuten.dat"), read.Bytes, *read.Rows, absent))
        for (size_t i = 0; i < read.Rows->size(); ++i)
            (*read.Rows)[i]->Code = (*kept)[i].Code;
    return std::move(read.Rows);
}

bool TVarneloModel::ApplyUpdate(TSpotRows lastMonth, const TKDataList& today) {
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

    TUpdateResult updated = UpdateTable({.LastMonth = &m_table.Spots(),
                                         .Today = &today,
                                         .Image = m_images.BaseBitmap,
                                         .KyoshinSite = m_kyoshinSite});

    EmptyTable();
    m_table.Replace(std::move(updated.Spots));
    m_table.SetFromStationLists(true);
    m_table.SetT100Proccessed(updated.T100Proccessed);
    m_table.SetNoneAreaCodeCount(updated.NoneAreaCodeCount);
    m_update.Made(std::move(updated.Report));
    m_history.Push(new TTableReplaceCommand(m_table, *this, QStringLiteral("今日のリストで更新"),
                                            std::move(before), CaptureState(m_table, false),
                                            [this](bool after) {
                                                m_update.SetInEffect(after);
                                                // The updated table is made from the station lists;
                                                // last month's was loaded.
                                                m_table.SetFromStationLists(after);
                                            }));
    m_view.SetListRowCount(m_table.Count());
    m_view.SetButtonEnabled(TFormButton::Trace100, !m_table.T100Proccessed());
    const bool drawn = RedrawMap(true);
    m_view.ShowMessage(UpdateSummary());
    return drawn;
}

const TTableUpdate* TVarneloModel::UpdateReport() const {
    return m_update.Report();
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
    if (const std::optional<QString> error = m_files.RemoveUpdateReport())
        m_view.ShowError(errorPrefix + *error);
}

void TVarneloModel::WriteUpdateReport(const QString& errorPrefix, const QString& savedLine) {
    const TTableUpdate* u = UpdateReport();
    if (!u) {
        m_view.SetStatusLine(savedLine);
        return;
    }
    if (const std::optional<QString> error = m_files.WriteUpdateReport(*u)) {
        m_view.SetStatusLine(savedLine);
        m_view.ShowError(errorPrefix + *error);
        return;
    }
    m_view.SetStatusLine(savedLine + QStringLiteral("、更新の報告は ") + UpdateReportFileName +
                         QStringLiteral(" に"));
}
