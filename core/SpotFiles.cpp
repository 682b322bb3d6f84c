#include "SpotFiles.h"

#include "Convert.h"
#include "Errors.h"

#include <charconv>

const QString KansokutenHeader = QStringLiteral("v5 Kyoshin Monitor Base Data for Zintro");

const QString ChokaiName = QStringLiteral("\u9CE5\u6D77"); // 鳥海
const QString UkaiName = QStringLiteral("\u70CF\u6D77");   // 烏海

namespace {

bool ReadFlag(QStringView f) {
    return f != u"0";
}
// Only the three kinds there are; a narrowed 300 would load as a kind the file never said.
TKMType ReadKind(QStringView f) {
    const int32_t kind = StrToInt(f);
    if (kind < kmtNone || kind > kmtK_net)
        throw EVarnelo(QStringLiteral("'%1' is not a valid network kind").arg(f.toString()));
    return static_cast<TKMType>(kind);
}

// The two formats share their fields; the work file adds OnColor as field 3 and keeps names
// as stored.
// One line is built in one string: a table of 1,749 lines is saved often.
QString SpotLine(const TKDataRec& r, bool workFile) {
    QString line;
    line.reserve(64 + r.Name.size() + r.Prefecture.size() + r.SKeido.size() + r.SIdo.size());
    auto number = [&line](int64_t v) {
        char buf[24];
        const auto res = std::to_chars(buf, buf + sizeof buf, v);
        line.append(QLatin1StringView(buf, res.ptr - buf));
        line.append(u',');
    };
    auto text = [&line](const QString& s) {
        line.append(s);
        line.append(u',');
    };
    auto flag = [&line](bool b) {
        line.append(b ? u'1' : u'0');
        line.append(u',');
    };
    flag(r.Active);
    flag(r.Enabled);
    if (workFile)
        flag(r.OnColor);
    number(r.KMType);
    text(!workFile && r.Name == ChokaiName ? UkaiName : r.Name);
    text(r.Prefecture);
    number(r.AreaCode);
    number(r.PrefCode);
    text(r.SKeido);
    text(r.SIdo);
    number(r.XPos);
    number(r.YPos);
    number(r.OffX);
    number(r.OffY);
    number(r.T100Index);
    line.chop(1); // the last comma
    return line;
}

std::unique_ptr<TKDataRec> ParseSpot(const QString& text, bool workFile) {
    // Fields as views into the line: only the four texts that the record keeps are copied.
    QStringView line = text;
    auto r = std::make_unique<TKDataRec>();
    r->Active = ReadFlag(NextField(line));
    r->Enabled = ReadFlag(NextField(line));
    r->OnColor = workFile && ReadFlag(NextField(line));
    r->KMType = ReadKind(NextField(line));
    r->Name = NextField(line).toString();
    r->Prefecture = NextField(line).toString();
    r->AreaCode = StrToInt(NextField(line));
    r->PrefCode = StrToInt(NextField(line));
    r->SKeido = NextField(line).toString();
    r->SIdo = NextField(line).toString();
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
    lines.reserve(list.Count() + 1);
    for (const auto& r : list)
        lines.append(SpotLine(*r, workFile));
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
