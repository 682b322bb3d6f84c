#include "SpotFiles.h"

#include "Convert.h"
#include "Errors.h"

const QString KansokutenHeader = QStringLiteral("v5 Kyoshin Monitor Base Data for Zintro");

const QString ChokaiName = QStringLiteral("\u9CE5\u6D77"); // 鳥海
const QString UkaiName = QStringLiteral("\u70CF\u6D77");   // 烏海

namespace {

QString Flag(bool b) {
    return b ? QStringLiteral("1") : QStringLiteral("0");
}
bool ReadFlag(const QString& f) {
    return f != QStringLiteral("0");
}
// Only the three kinds there are; a narrowed 300 would load as a kind the file never said.
TKMType ReadKind(const QString& f) {
    const int32_t kind = StrToInt(f);
    if (kind < kmtNone || kind > kmtK_net)
        throw EVarnelo(QStringLiteral("'%1' is not a valid network kind").arg(f));
    return static_cast<TKMType>(kind);
}

// The two formats share their fields; the work file adds OnColor as field 3 and keeps names
// as stored.
QStringList SpotFields(const TKDataRec& r, bool workFile) {
    QStringList f{Flag(r.Active), Flag(r.Enabled)};
    if (workFile)
        f << Flag(r.OnColor);
    f << IntToStr(r.KMType) << (!workFile && r.Name == ChokaiName ? UkaiName : r.Name)
      << r.Prefecture << IntToStr(r.AreaCode) << IntToStr(r.PrefCode) << r.SKeido << r.SIdo
      << IntToStr(r.XPos) << IntToStr(r.YPos) << IntToStr(r.OffX) << IntToStr(r.OffY)
      << IntToStr(r.T100Index);
    return f;
}

std::unique_ptr<TKDataRec> ParseSpot(QString line, bool workFile) {
    auto r = std::make_unique<TKDataRec>();
    r->Active = ReadFlag(NextField(line));
    r->Enabled = ReadFlag(NextField(line));
    r->OnColor = workFile && ReadFlag(NextField(line));
    r->KMType = ReadKind(NextField(line));
    r->Name = NextField(line);
    r->Prefecture = NextField(line);
    r->AreaCode = StrToInt(NextField(line));
    r->PrefCode = StrToInt(NextField(line));
    r->SKeido = NextField(line);
    r->SIdo = NextField(line);
    r->Keido = static_cast<float>(StrToFloat(r->SKeido));
    r->Ido = static_cast<float>(StrToFloat(r->SIdo));
    r->XPos = StrToInt(NextField(line));
    r->YPos = StrToInt(NextField(line));
    r->OffX = StrToInt(NextField(line));
    r->OffY = StrToInt(NextField(line));
    r->T100Index = StrToInt(NextField(line));
    return r;
}

QStringList SpotLines(const TKDataList& list, bool workFile) {
    QStringList lines;
    for (const auto& r : list)
        lines.append(SpotFields(*r, workFile).join(u','));
    return lines;
}
} // namespace

QStringList MakeDataLines(const TKDataList& list) {
    return QStringList{KansokutenHeader} + SpotLines(list, false);
}

QStringList MakeTempLines(const TKDataList& list) {
    return SpotLines(list, true);
}

std::unique_ptr<TKDataRec> ParseDataLine(QString line) {
    return ParseSpot(std::move(line), false);
}

std::unique_ptr<TKDataRec> ParseTempLine(QString line) {
    return ParseSpot(std::move(line), true);
}
