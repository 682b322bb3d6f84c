#include "TVarneloModel.h"

#include "Convert.h"
#include "Errors.h"
#include "SpotFiles.h"
#include "TextFile.h"
#include "Trace100.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Keeps FProcessing set for the duration of an operation, also when it fails.
class TProcessingGuard {
public:
    explicit TProcessingGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~TProcessingGuard() { m_flag = false; }
    TProcessingGuard(const TProcessingGuard&) = delete;
    TProcessingGuard& operator=(const TProcessingGuard&) = delete;

private:
    bool& m_flag;
};
} // namespace

TVarneloModel::TVarneloModel(IFormView& view, QString appDir)
    : m_view(view), m_appDir(QDir::cleanPath(QDir(appDir).absolutePath())) {}

TVarneloModel::~TVarneloModel() { Destroy(); }

void TVarneloModel::Create() {
    FDirty = DotEditing = SpotSelected = FStop = FProcessing = T100Proccessed = false;
    NoneAreaCodeCount = 0;
    EditingRec = nullptr;
    FKyoshinSite = 2;
    m_view.SetStatusText(QString());
    m_view.SetButtonEnabled(TFormButton::Trace100, false);
    m_view.SetButtonEnabled(TFormButton::AreaCode, false);
    m_view.SetButtonEnabled(TFormButton::Stop, false);
    LoadCodeList();
    Recalc();
}

void TVarneloModel::Destroy() {
    if (m_destroyed)
        return;
    m_destroyed = true;
    try {
        FreeCodeList();
        EditingRec = nullptr;
        ClearSpotList(KDataList);
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.FormDestroy: "), e);
    }
}

QString TVarneloModel::AppFile(const QString& name) const {
    return m_appDir + QLatin1Char('/') + name;
}

void TVarneloModel::ShowError(const QString& prefix, const std::exception& e) {
    m_view.ShowMessage(prefix + ErrorText(e));
}

void TVarneloModel::Recalc() {
    try {
        ::Recalc(CalibrationTexts, Calibration);
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.Recalc: "), e);
    }
}

void TVarneloModel::LoadCodeList() {
    try {
        ReadCodeListLines(SplitLines(DecodeText(DefaultCodeListBytes())), CodeList);
        const QString learnt = AppFile(QStringLiteral("NewCodeList.dat"));
        if (QFileInfo::exists(learnt))
            ReadCodeListLines(ReadTextFile(learnt), CodeList);
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.LoadCodeList: "), e);
    }
}

void TVarneloModel::FreeCodeList() { CodeList.clear(); }

bool TVarneloModel::LookupCodeList(const QString& lon, const QString& lat, int32_t& areaCode,
                                   int32_t& prefCode) const {
    return ::LookupCodeList(CodeList, lon, lat, areaCode, prefCode);
}

void TVarneloModel::SaveData() {
    if (FProcessing)
        return;
    if (NoneAreaCodeCount > 0 || !T100Proccessed) {
        if (!m_view.AskYesNo(QStringLiteral("データが不完全です。データを保存しますか？")))
            return;
    }
    if (KDataList.IsEmpty())
        return;
    TProcessingGuard guard(FProcessing);
    try {
        WriteTextFile(AppFile(QStringLiteral("Kansokuten.dat")), MakeDataLines(KDataList));
        FDirty = false;
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.Button2Click: "), e);
    }
}

bool TVarneloModel::LoadSpotFile(const QString& fileName, const QString& missingMessage,
                                 const QString& errorPrefix, bool skipHeader) {
    if (DotEditing)
        return false;
    const QString path = AppFile(fileName);
    if (!QFileInfo::exists(path)) {
        m_view.ShowMessage(missingMessage);
        return false;
    }
    try {
        const QStringList lines = ReadTextFile(path);
        if (lines.isEmpty())
            return false;
        for (qsizetype i = skipHeader ? 1 : 0; i < lines.size(); ++i) {
            const QString line = TrimBlanks(lines[i]);
            if (line.isEmpty())
                continue;
            auto rec = skipHeader ? ParseDataLine(line) : ParseTempLine(line);
            rec->Index = KDataList.Count();
            if (rec->T100Index != 255)
                T100Proccessed = true;
            KDataList.Add(std::move(rec));
        }
    } catch (const std::exception& e) {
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

void TVarneloModel::SaveTemp() {
    if (DotEditing || KDataList.IsEmpty())
        return;
    try {
        WriteTextFile(AppFile(QStringLiteral("Kansokuten.tmp")), MakeTempLines(KDataList));
        FDirty = false;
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
    if (FProcessing)
        return;
    TProcessingGuard guard(FProcessing);
    SaveTemp();
}

void TVarneloModel::ImportTrace100() {
    const QString path = AppFile(QStringLiteral("Trace100.dat"));
    if (!QFileInfo::exists(path)) {
        m_view.ShowMessage(
            QStringLiteral("Trace100.dat がカレントフォルダに見つかりませんでした。"));
        return;
    }
    if (FProcessing)
        return;
    FProcessing = true;
    m_view.SetButtonEnabled(TFormButton::Trace100, false);
    try {
        const QStringList lines = ReadTextFile(path);
        if (!lines.isEmpty()) {
            const int count = ApplyTrace100Lines(lines, KDataList);
            m_view.ShowMessage(QStringLiteral("インポート数: ") + IntToStr(count));
            if (count == 100)
                T100Proccessed = true;
        }
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("TVarneloForm.Button12Click: "), e);
    }
    m_view.SetButtonEnabled(TFormButton::Trace100, !T100Proccessed);
    FProcessing = false;
}
