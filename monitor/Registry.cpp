#include "monitor/Registry.h"

#include <algorithm>

#include <QStringDecoder>

#include "core/Convert.h"
#include "core/Errors.h"
#include "core/TextFile.h"

const TRegistryFile KnetRegistry{kmtK_net, QStringLiteral("sitepub_knet_sj.csv"),
                                 QStringLiteral("/kyoshin/pubdata/knet/sitedb/sitepub_knet_sj.csv"),
                                 QStringLiteral("1")};
const TRegistryFile KikRegistry{kmtKik_net, QStringLiteral("sitepub_kik_sj.csv"),
                                QStringLiteral("/kyoshin/pubdata/kik/sitedb/sitepub_kik_sj.csv"),
                                QStringLiteral("2")};

namespace {

QStringView TrimBlanksView(QStringView text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 0x20)
        ++b;
    while (e > b && text[e - 1].unicode() <= 0x20)
        --e;
    return text.mid(b, e - b);
}

// Calls `row` for every line of `text` (CR, LF or CR LF), as SplitLines would give them.
template <typename F> void ForEachLine(QStringView text, F&& row) {
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        row(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        row(text.mid(start));
}

// Columns of the fields that are read, counted from 1.
struct TLayout {
    int Code, Name, Latitude, Longitude, Prefecture, Network, Last;
};
constexpr TLayout OldLayout{1, 2, 4, 5, 8, 12, 12};
constexpr TLayout NewLayout{2, 3, 5, 6, 9, 1, 9};

// The network that a field of the older layout names with its number: "K-NET02", "KiK-net06".
QStringView NamedNetwork(QStringView field) {
    for (QStringView network : {QStringView(u"K-NET"), QStringView(u"KiK-net")}) {
        if (!field.startsWith(network))
            continue;
        const QStringView number = field.mid(network.size());
        if (std::all_of(number.begin(), number.end(),
                        [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return field.left(network.size());
    }
    return {};
}

// A first line of exactly today's eleven columns without a single digit is the column names
// that the download page puts above its rows; a station row holds digits there. The older
// layout (fourteen columns) has no such line, and a line of letters there is a row that does
// not import.
bool IsHeaderLine(QStringView line, qsizetype index) {
    return index == 0 && line.count(u',') == 10 &&
           std::none_of(line.begin(), line.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QStringView KnetPrefectureView(QStringView address) {
    const qsizetype blank = address.indexOf(u' ');
    if (blank >= 0)
        return address.left(blank);
    for (QChar c : {u'都', u'道', u'府', u'県'})
        if (address.contains(c))
            return address;
    return u"その他";
}

// The suspension mark anywhere in the row. A search for its first character, then a look at
// the next one, is much cheaper than a search for the two-character text on every row.
bool IsSuspended(QStringView line) {
    for (qsizetype i = line.indexOf(u'休'); i >= 0; i = line.indexOf(u'休', i + 1))
        if (i + 1 < line.size() && line[i + 1] == u'止')
            return true;
    return false;
}

// What the rows of one import share: a list is ordered by station code, so a run of rows has
// one prefecture, and its spots share one string of it.
struct TImportState {
    QString Prefecture;
    const QString& Shared(QStringView prefecture) {
        if (Prefecture != prefecture)
            Prefecture = prefecture.toString();
        return Prefecture;
    }
};

QString NetworkName(TKMType kind) {
    return kind == kmtK_net ? QStringLiteral("K-NET") : QStringLiteral("KiK-net");
}

// What one row gives before it becomes a spot.
struct TRowValues {
    QStringView Line;
    TRegistryRow Fields;
    QString SIdo, SKeido;
    float Ido = 0, Keido = 0;
};

// False for a row that makes no spot; raises EVarnelo, naming the line, at a row that cannot
// make one. The import and the check of a download both read rows only here.
bool ReadRow(QStringView raw, qsizetype index, TKMType kind, TRowValues& v) {
    // The K-net list is trimmed; a Kik-net line of blanks is imported like any other.
    v.Line = kind == kmtK_net ? TrimBlanksView(raw) : raw;
    if (v.Line.isEmpty() || IsHeaderLine(v.Line, index))
        return false;
    v.Fields = SplitRegistryRow(v.Line);
    // A list holds its own network's stations: a row of the other one would be stored and
    // matched under the wrong network.
    if (!v.Fields.Network.isEmpty() && v.Fields.Network != NetworkName(kind))
        throw ErrorAtLine(index,
                          EVarnelo(QStringLiteral("%2 の一覧に %1 の観測点の行があります")
                                       .arg(v.Fields.Network.toString(), NetworkName(kind))));
    // Only the characters that the normal form keeps are copied.
    v.SIdo = NormalizeCoord(v.Fields.Latitude.left(7), 7);
    v.SKeido = NormalizeCoord(v.Fields.Longitude.left(8), 8);
    try {
        v.Ido = static_cast<float>(StrToFloat(v.SIdo));
        v.Keido = static_cast<float>(StrToFloat(v.SKeido));
    } catch (const std::exception& e) {
        throw ErrorAtLine(index, e);
    }
    return true;
}

void ImportRow(QStringView raw, qsizetype index, TKMType kind, const TCalibration& cal,
               const QString& offYText, const TCodeIndex& codes, TImportState& state,
               TKDataList& list) {
    TRowValues v;
    if (!ReadRow(raw, index, kind, v))
        return;
    const TRegistryRow& f = v.Fields;
    auto spot = std::make_unique<TKDataRec>();
    spot->Active = !IsSuspended(v.Line);
    spot->Enabled = false;
    spot->OnColor = false;
    spot->KMType = kind;
    spot->Name = f.Name.toString();
    spot->Code = f.Code.toString();
    spot->SIdo = std::move(v.SIdo);
    spot->SKeido = std::move(v.SKeido);
    spot->Ido = v.Ido;
    spot->Keido = v.Keido;
    CalcPos(*spot, cal, offYText);
    spot->Prefecture =
        state.Shared(kind == kmtK_net ? KnetPrefectureView(f.Prefecture) : f.Prefecture);
    spot->AreaCode = 0;
    spot->PrefCode = 0;
    codes.Lookup(spot->SKeido, spot->SIdo, spot->AreaCode, spot->PrefCode);
    spot->OffX = 0;
    spot->OffY = 0;
    spot->T100Index = 255;
    list.Add(std::move(spot));
}

bool IsNumber(QStringView field) {
    if (field.isEmpty() || field.size() > 64)
        return false;
    try {
        (void)StrToFloat(field.toString());
        return true;
    } catch (const EVarnelo&) {
        return false;
    }
}

// "<" followed by a letter, "/", "!" or "?": the start of a tag, which no station list holds.
bool HasMarkup(QStringView text) {
    for (qsizetype i = text.indexOf(u'<'); i >= 0 && i + 1 < text.size();
         i = text.indexOf(u'<', i + 1)) {
        const char16_t c = text[i + 1].unicode();
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '/' || c == '!' || c == '?')
            return true;
    }
    return false;
}

} // namespace

QString KnetPrefecture(const QString& address) {
    return KnetPrefectureView(address).toString();
}

bool IsNewLayoutNetwork(QStringView firstField) {
    return firstField == u"K-NET" || firstField == u"KiK-net";
}

TRegistryRow SplitRegistryRow(QStringView line) {
    QStringView rest = line;
    const QStringView first = NextField(rest);
    const bool today = IsNewLayoutNetwork(first);
    const TLayout& layout = today ? NewLayout : OldLayout;
    TRegistryRow f;
    if (today)
        f.Network = first;
    else
        f.Code = first;
    for (int column = 2; column <= layout.Last; ++column) {
        const QStringView field = NextField(rest);
        if (column == layout.Code)
            f.Code = field;
        else if (column == layout.Name)
            f.Name = field;
        else if (column == layout.Latitude)
            f.Latitude = field;
        else if (column == layout.Longitude)
            f.Longitude = field;
        else if (column == layout.Prefecture)
            f.Prefecture = field;
        else if (column == layout.Network)
            f.Network = NamedNetwork(field);
    }
    return f;
}

void ImportRegistryLines(const QStringList& lines, TKMType kind, const TCalibration& cal,
                         const QString& offYText, const TCodeList& codes, TKDataList& list) {
    const TCodeIndex index(codes);
    TImportState state;
    for (qsizetype i = 0; i < lines.size(); ++i)
        ImportRow(lines[i], i, kind, cal, offYText, index, state, list);
}

void ImportRegistryText(const QString& text, TKMType kind, const TCalibration& cal,
                        const QString& offYText, const TCodeList& codes, TKDataList& list) {
    ImportRegistryText(text, kind, cal, offYText, TCodeIndex(codes), list);
}

void ImportRegistryText(const QString& text, TKMType kind, const TCalibration& cal,
                        const QString& offYText, const TCodeIndex& codes, TKDataList& list) {
    TImportState state;
    qsizetype i = 0;
    ForEachLine(text, [&](QStringView line) {
        ImportRow(line, i++, kind, cal, offYText, codes, state, list);
    });
}

void CheckStationList(const QByteArray& body) {
    const QString text = DecodeText(body);
    if (HasMarkup(text))
        throw EVarnelo(QStringLiteral("応答は観測点一覧ではなく、ウェブページです。"));
    qsizetype rows = 0;
    bool located = false;
    ForEachLine(text, [&](QStringView line) {
        ++rows;
        if (located || rows > MaxStationListRows)
            return;
        const TRegistryRow f = SplitRegistryRow(TrimBlanksView(line));
        located = IsNumber(f.Latitude) && IsNumber(f.Longitude);
    });
    if (rows > MaxStationListRows)
        throw EVarnelo(QStringLiteral("応答は %1 行あり、観測点一覧の %2 行を超えます。")
                           .arg(rows)
                           .arg(MaxStationListRows));
    if (!located)
        throw EVarnelo(QStringLiteral("応答は観測点一覧ではありません: 緯度と経度のある行が"
                                      "ありません。"));
}

void CheckStationListRows(const QByteArray& body, const TRegistryFile& file) {
    auto refuse = [&](qsizetype index, const QString& why) {
        return EVarnelo(QStringLiteral("%1 の応答は読み込めません: %2")
                            .arg(file.FileName, ErrorText(ErrorAtLine(index, EVarnelo(why)))));
    };
    const bool marked = body.startsWith("\xEF\xBB\xBF") || body.startsWith("\xFF\xFE") ||
                        body.startsWith("\xFE\xFF");
    // Shift_JIS text of any length is almost never valid UTF-8, while UTF-8 read as Shift_JIS
    // gives names of other characters without a single bad byte.
    if (!marked && std::any_of(body.begin(), body.end(), [](char c) { return uchar(c) >= 0x80; })) {
        QStringDecoder utf8(QStringConverter::Utf8);
        const QString asUtf8 = utf8(body);
        if (!utf8.hasError()) {
            qsizetype index = 0;
            const qsizetype at = std::find_if(asUtf8.begin(), asUtf8.end(),
                                              [](QChar c) { return c.unicode() >= 0x80; }) -
                                 asUtf8.begin();
            for (qsizetype i = 0; i < at; ++i)
                if (asUtf8[i] == u'\n' ||
                    (asUtf8[i] == u'\r' && (i + 1 >= asUtf8.size() || asUtf8[i + 1] != u'\n')))
                    ++index;
            throw refuse(index, QStringLiteral("テキストが Shift_JIS ではなく UTF-8 です"));
        }
    }
    const QString text = DecodeText(body);
    qsizetype index = 0;
    ForEachLine(text, [&](QStringView line) {
        const qsizetype i = index++;
        TRowValues v;
        try {
            if (!ReadRow(line, i, file.Kind, v))
                return;
        } catch (const std::exception& e) {
            throw EVarnelo(
                QStringLiteral("%1 の応答は読み込めません: %2").arg(file.FileName, ErrorText(e)));
        }
        // Such a name could never be saved in the table.
        if (line.contains(QChar(0xFFFD)))
            throw refuse(i, marked ? QStringLiteral("テキストを解読できません")
                                   : QStringLiteral("Shift_JIS の文字でないバイトがあります"));
    });
}
