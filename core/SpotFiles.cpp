#include "SpotFiles.h"

#include "Convert.h"

const QString KansokutenHeader = QStringLiteral("v5 Kyoshin Monitor Base Data for Zintro");

namespace {
const QString kChokai = QStringLiteral("\u9CE5\u6D77"); // 鳥海
const QString kUkai = QStringLiteral("\u70CF\u6D77");   // 烏海

QString Flag(bool b) {
    return b ? QStringLiteral("1") : QStringLiteral("0");
}
bool ReadFlag(const QString& f) {
    return f != QStringLiteral("0");
}
TKMType ReadKind(const QString& f) {
    return static_cast<TKMType>(StrToInt(f) & 0xFF);
}

void ReadCoords(TKDataRec& r, QString& line) {
    r.SKeido = NextField(line);
    r.SIdo = NextField(line);
    r.Keido = static_cast<float>(StrToFloat(r.SKeido));
    r.Ido = static_cast<float>(StrToFloat(r.SIdo));
}

void ReadTail(TKDataRec& r, QString& line) {
    r.XPos = StrToInt(NextField(line));
    r.YPos = StrToInt(NextField(line));
    r.OffX = StrToInt(NextField(line));
    r.OffY = StrToInt(NextField(line));
    r.T100Index = StrToInt(NextField(line));
}

QStringList Tail(const TKDataRec& r) {
    return {r.SKeido,         r.SIdo,           IntToStr(r.XPos),     IntToStr(r.YPos),
            IntToStr(r.OffX), IntToStr(r.OffY), IntToStr(r.T100Index)};
}
} // namespace

QStringList MakeDataLines(const TKDataList& list) {
    QStringList lines{KansokutenHeader};
    for (const auto& r : list) {
        QStringList f{Flag(r->Active),      Flag(r->Enabled),
                      IntToStr(r->KMType),  r->Name == kChokai ? kUkai : r->Name,
                      r->Prefecture,        IntToStr(r->AreaCode),
                      IntToStr(r->PrefCode)};
        f += Tail(*r);
        lines.append(f.join(u','));
    }
    return lines;
}

QStringList MakeTempLines(const TKDataList& list) {
    QStringList lines;
    for (const auto& r : list) {
        QStringList f{
            Flag(r->Active), Flag(r->Enabled), Flag(r->OnColor),      IntToStr(r->KMType),
            r->Name,         r->Prefecture,    IntToStr(r->AreaCode), IntToStr(r->PrefCode)};
        f += Tail(*r);
        lines.append(f.join(u','));
    }
    return lines;
}

std::unique_ptr<TKDataRec> ParseDataLine(QString line) {
    auto r = std::make_unique<TKDataRec>();
    r->Active = ReadFlag(NextField(line));
    r->Enabled = ReadFlag(NextField(line));
    r->OnColor = false;
    r->KMType = ReadKind(NextField(line));
    r->Name = NextField(line);
    r->Prefecture = NextField(line);
    r->AreaCode = StrToInt(NextField(line));
    r->PrefCode = StrToInt(NextField(line));
    ReadCoords(*r, line);
    ReadTail(*r, line);
    return r;
}

std::unique_ptr<TKDataRec> ParseTempLine(QString line) {
    auto r = std::make_unique<TKDataRec>();
    r->Active = ReadFlag(NextField(line));
    r->Enabled = ReadFlag(NextField(line));
    r->OnColor = ReadFlag(NextField(line));
    r->KMType = ReadKind(NextField(line));
    r->Name = NextField(line);
    r->Prefecture = NextField(line);
    r->AreaCode = StrToInt(NextField(line));
    r->PrefCode = StrToInt(NextField(line));
    ReadCoords(*r, line);
    ReadTail(*r, line);
    return r;
}
