#include "monitor/Registry.h"

#include <algorithm>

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
    int Code, Name, Latitude, Longitude, Prefecture;
};
constexpr TLayout OldLayout{1, 2, 4, 5, 8};
constexpr TLayout NewLayout{2, 3, 5, 6, 9};

// A first line with the columns of the coordinates but without a single digit is the column
// names that a download page may put above its rows; a station row holds digits there.
bool IsHeaderLine(QStringView line, qsizetype index) {
    return index == 0 && line.count(u',') >= 5 &&
           std::none_of(line.begin(), line.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

void ImportRow(QStringView raw, qsizetype index, TKMType kind, const TCalibration& cal,
               const QString& offYText, const TCodeIndex& codes, TKDataList& list) {
    // The K-net list is trimmed; a Kik-net line of blanks is imported like any other.
    const QStringView line = kind == kmtK_net ? TrimBlanksView(raw) : raw;
    if (line.isEmpty() || IsHeaderLine(line, index))
        return;
    const TRegistryRow f = SplitRegistryRow(line);
    auto spot = std::make_unique<TKDataRec>();
    spot->Active = !line.contains(QStringLiteral("休止"));
    spot->Enabled = false;
    spot->OnColor = false;
    spot->KMType = kind;
    spot->Name = f.Name.toString();
    // Only the characters that the normal form keeps are copied.
    spot->SIdo = NormalizeCoord(f.Latitude.left(7).toString(), 7);
    spot->SKeido = NormalizeCoord(f.Longitude.left(8).toString(), 8);
    try {
        spot->Ido = static_cast<float>(StrToFloat(spot->SIdo));
        spot->Keido = static_cast<float>(StrToFloat(spot->SKeido));
    } catch (const std::exception& e) {
        throw ErrorAtLine(index, e);
    }
    CalcPos(*spot, cal, offYText);
    const QString prefecture = f.Prefecture.toString();
    spot->Prefecture = kind == kmtK_net ? KnetPrefecture(prefecture) : prefecture;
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
    const qsizetype blank = address.indexOf(u' ');
    if (blank >= 0)
        return address.left(blank);
    for (QChar c : {u'都', u'道', u'府', u'県'})
        if (address.contains(c))
            return address;
    return QStringLiteral("その他");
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
    for (int column = 2; column <= layout.Prefecture; ++column) {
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
    }
    return f;
}

void ImportRegistryLines(const QStringList& lines, TKMType kind, const TCalibration& cal,
                         const QString& offYText, const TCodeList& codes, TKDataList& list) {
    const TCodeIndex index(codes);
    for (qsizetype i = 0; i < lines.size(); ++i)
        ImportRow(lines[i], i, kind, cal, offYText, index, list);
}

void ImportRegistryText(const QString& text, TKMType kind, const TCalibration& cal,
                        const QString& offYText, const TCodeList& codes, TKDataList& list) {
    const TCodeIndex index(codes);
    qsizetype i = 0;
    ForEachLine(text, [&](QStringView line) {
        ImportRow(line, i++, kind, cal, offYText, index, list);
    });
}

void CheckStationList(const QByteArray& body) {
    const QString text = DecodeText(body);
    if (HasMarkup(text))
        throw EVarnelo(QStringLiteral("The answer is a web page, not a station list."));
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
        throw EVarnelo(QStringLiteral("The answer has %1 rows, more than the %2 of a station list.")
                           .arg(rows)
                           .arg(MaxStationListRows));
    if (!located)
        throw EVarnelo(QStringLiteral("The answer is no station list: no row has a latitude and "
                                      "a longitude."));
}
