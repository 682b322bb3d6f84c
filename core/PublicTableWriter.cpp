// The writer of the public table: a new file in the shared layout, or an existing file with
// only the values the table knows better changed.

#include "core/PublicTable.h"

#include "core/Convert.h"
#include "core/Errors.h"

#include <QLocale>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

namespace {
// The text is preferred because a float widened to double shows its rounding: 35.1f would be
// written as 35.099998474121094, while the text "35.1" gives 35.1. The float counts only when the
// text does not parse.
double CoordValue(const QString& text, float fallback) {
    double v = 0;
    return TryStrToFloat(QStringView(text), v) ? v : double(fallback);
}

// A value to be written: a scalar's text, or the members of an object.
struct TMember;
// Write takes a value with members as an object and ignores its Scalar, so only one of the two is
// ever filled. Scalar holds finished JSON text, with quotes and escapes already in it.
struct TOut {
    QByteArray Scalar;
    std::vector<TMember> Members;
};
struct TMember {
    const char* Key;
    TOut Value;
};

TOut Obj(std::vector<TMember> members) {
    TOut o;
    o.Members = std::move(members);
    return o;
}
// Callers cast their 32-bit pixels to int64_t, since a plain int32_t would be ambiguous between
// this overload and the double one.
TOut Num(int64_t v) {
    return TOut{QByteArray::number(v), {}};
}
// Format 'f' keeps exponents out, and the shortest precision gives just the digits that read back
// as the same double: 35.5 becomes "35.5" and 140.0 becomes "140".
TOut Num(double v) {
    return TOut{QString::number(v, 'f', QLocale::FloatingPointShortest).toUtf8(), {}};
}
TOut Bool(bool v) {
    return TOut{v ? "true" : "false", {}};
}
TOut Str(const QString& text) {
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (uchar(c) < 0x20) {
            out += "\\u00";
            out += "0123456789abcdef"[uchar(c) >> 4];
            out += "0123456789abcdef"[uchar(c) & 15];
        } else {
            out += c;
        }
    }
    return TOut{out + '"', {}};
}

// `indent` is where the value's line begins; an empty `unit` writes it compact.
QByteArray Write(const TOut& v, const QByteArray& indent, const QByteArray& unit) {
    if (v.Members.empty())
        return v.Scalar.isEmpty() ? QByteArray("{}") : v.Scalar;
    // The first line gets no indentation here, because the caller has already placed the value.
    // Only the members and the closing brace are indented, the brace back at `indent`.
    const QByteArray inner = indent + unit;
    QByteArray out = "{";
    for (size_t i = 0; i < v.Members.size(); ++i) {
        if (!unit.isEmpty())
            out += '\n' + inner;
        out += '"';
        out += v.Members[i].Key;
        out += unit.isEmpty() ? "\":" : "\": ";
        out += Write(v.Members[i].Value, inner, unit);
        if (i + 1 < v.Members.size())
            out += ',';
    }
    if (!unit.isEmpty())
        out += '\n' + indent;
    return out + '}';
}

TOut PointOut(const TPublicRow& row) {
    if (!row.HasPoint)
        return TOut{"null", {}};
    return Obj({{"center_point", Obj({{"x", Num(int64_t(row.X))}, {"y", Num(int64_t(row.Y))}})},
                {"offset", Obj({{"x", Num(int64_t(row.OffX))}, {"y", Num(int64_t(row.OffY))}})}});
}

// The blanks from the start of the line up to `pos`; empty when other text stands before it.
QByteArray LineIndent(const QByteArray& text, qsizetype pos) {
    // The start of the text counts as the start of a line. An element at column zero also gives an
    // empty result, which is why the constructor checks for a preceding line feed separately.
    qsizetype b = pos;
    while (b > 0 && (text[b - 1] == ' ' || text[b - 1] == '\t'))
        --b;
    if (b > 0 && text[b - 1] != '\n')
        return QByteArray();
    return text.mid(b, pos - b);
}

const QByteArray kFreshText = "[]";
} // namespace

// The pixel is copied even for a spot that is switched off; the writer then looks at HasPoint
// alone and writes null.
TPublicRow PublicRowOf(const TKDataRec& spot) {
    TPublicRow r;
    r.Kind = spot.KMType;
    r.Name = spot.Name;
    r.Region = PublicRegion(spot.Prefecture);
    r.Suspended = !spot.Active;
    r.Latitude = CoordValue(spot.SIdo, spot.Ido);
    r.Longitude = CoordValue(spot.SKeido, spot.Keido);
    r.HasPoint = spot.Enabled;
    r.X = spot.XPos;
    r.Y = spot.YPos;
    r.OffX = spot.OffX;
    r.OffY = spot.OffY;
    return r;
}

// Works on its own copy of the table, so the positions in Places stay valid whatever the caller
// does with the original. For a table without text LocatePublicStations returns at once, Places
// stays empty and the two-space defaults hold.
TPublicTableWriter::TPublicTableWriter(const TPublicTable& existing) : m_table(existing) {
    if (m_table.ArrayEnd < 0)
        LocatePublicStations(m_table);
    m_unit = m_element = "  ";
    if (m_table.Places.empty())
        return;
    // The file's own steps: from the first element's line to its members' lines.
    const TPublicPlaces& first = m_table.Places.front();
    const qsizetype begin = first.Object.Begin;
    m_ownLines = begin > 0 &&
                 (m_table.Text[begin - 1] == '\n' || !LineIndent(m_table.Text, begin).isEmpty());
    m_element = m_ownLines ? LineIndent(m_table.Text, begin) : QByteArray();
    // Elements indented by two blanks with members at four give a step of two. Where the members'
    // indentation does not extend the element's, for instance tabs against blanks, the default
    // step stays.
    if (!m_ownLines || first.MemberIndent.isEmpty())
        m_unit.clear(); // compact stations
    else if (first.MemberIndent.size() > m_element.size() &&
             first.MemberIndent.startsWith(m_element))
        m_unit = first.MemberIndent.mid(m_element.size());
}

// Only records the change. Positions always refer to the unedited text, so earlier edits never
// shift later ones; the span must be set, and an empty one inserts.
void TPublicTableWriter::Replace(TTextSpan span, const QByteArray& text) {
    m_edits.push_back({span.Begin, span.End, text});
}

QByteArray TPublicTableWriter::PointText(const TPublicRow& row, const QByteArray& indent) const {
    return Write(PointOut(row), indent, indent.isEmpty() ? QByteArray() : m_unit);
}

// Call this at most once per element: a second call compares with the file again, not with the
// first call's result, and could record overlapping edits, which Text cannot apply.
void TPublicTableWriter::Update(qsizetype element, const TPublicRow& row) {
    const TPublicPlaces& at = m_table.Places[size_t(element)];
    const TPublicPoint& file = m_table.Points[size_t(element)];
    const QByteArray& text = m_table.Text;

    // A missing is_suspended reads as false.
    const bool suspended =
        at.Suspended.IsSet() &&
        text.mid(at.Suspended.Begin, at.Suspended.End - at.Suspended.Begin) == "true";
    if (suspended != row.Suspended) {
        if (at.Suspended.IsSet()) {
            Replace(at.Suspended, Bool(row.Suspended).Scalar);
        } else if (at.LocationKey >= 0) {
            // Before "location", with the blanks that stand before it.
            qsizetype b = at.LocationKey;
            while (b > 0 && (text[b - 1] == ' ' || text[b - 1] == '\t' || text[b - 1] == '\n' ||
                             text[b - 1] == '\r'))
                --b;
            const QByteArray lead = text.mid(b, at.LocationKey - b);
            // The insertion sits right at the key, so the blanks already there now lead the new
            // member and their copy leads "location". The colon's spacing is borrowed from
            // "location": a compact ,"location":{ becomes ,"is_suspended":true,"location":{.
            Replace({at.LocationKey, at.LocationKey},
                    "\"is_suspended\"" + at.Colon + Bool(row.Suspended).Scalar + ',' + lead);
        }
    }

    if (!row.HasPoint) {
        if (file.HasPoint)
            Replace(at.Point, "null");
        return;
    }
    if (!file.HasPoint) {
        Replace(at.Point, PointText(row, at.MemberIndent));
        return;
    }
    // The file's pixel stands as long as it gives the spot's pixel: offsets beyond the arrow
    // pad's two pixels are the file's way of writing the same dot.
    TKDataRec probe;
    // The comparison runs on what an import would make of the file's numbers, not on the raw
    // numbers, so exporting an unmoved dot leaves its text alone.
    ApplyPublicPoint(probe, file);
    if (std::tuple(probe.XPos, probe.YPos, probe.OffX, probe.OffY) ==
        std::tuple(row.X, row.Y, row.OffX, row.OffY))
        return;
    // Here the raw numbers are compared, so that the file ends up with exactly the row's four
    // values. A move from x 100 to 101 with all else equal edits that one number.
    const std::pair<TTextSpan, std::pair<int32_t, int32_t>> numbers[] = {
        {at.CenterX, {file.X, row.X}},
        {at.CenterY, {file.Y, row.Y}},
        {at.OffsetX, {file.OffX, row.OffX}},
        {at.OffsetY, {file.OffY, row.OffY}}};
    for (const auto& [span, values] : numbers)
        if (values.first != values.second)
            Replace(span, QByteArray::number(values.second));
}

void TPublicTableWriter::Append(const TPublicRow& row) {
    const QByteArray& indent = m_element;
    const TOut out = Obj(
        {{"type", Str(PublicTypeName(row.Kind))},
         {"code", Str(row.Code)},
         {"name", Str(row.Name)},
         {"region", Str(row.Region)},
         {"is_suspended", Bool(row.Suspended)},
         {"location", Obj({{"latitude", Num(row.Latitude)}, {"longitude", Num(row.Longitude)}})},
         {"point", PointOut(row)}});
    // Rendered now but placed by Text, in the order of the calls. The row starts at its brace; the
    // line break and indentation before it come from Text.
    m_appended.push_back(Write(out, indent, m_unit));
}

// Works on a copy of the edits, so it can be called repeatedly, with further Update and Append
// calls in between.
QByteArray TPublicTableWriter::Text() const {
    const bool fresh = m_table.Text.isEmpty();
    const QByteArray& text = fresh ? kFreshText : m_table.Text;
    std::vector<TEdit> edits = m_edits;
    if (!m_appended.empty()) {
        const QByteArray lead = m_ownLines ? '\n' + m_element : QByteArray();
        QByteArray rows;
        for (const QByteArray& r : m_appended)
            rows += (rows.isEmpty() ? QByteArray() : ',' + lead) + r;
        // Inserting right behind the last element keeps the blanks before the closing bracket: a
        // last row followed by a line break and ] gets a comma and the new row, and the old break
        // still precedes the bracket.
        if (!fresh && !m_table.Places.empty()) {
            const qsizetype end = m_table.Places.back().Object.End;
            edits.push_back({end, end, ',' + lead + rows});
        } else {
            // An empty array: its blanks give way to the rows.
            const qsizetype open = fresh ? 0 : text.lastIndexOf('[', m_table.ArrayEnd);
            // In the fresh text "[]" the bracket positions are 0 and 1, so the edit covers the
            // empty range at 1. For "[ ]" it covers the blank between them.
            const qsizetype close = fresh ? 1 : m_table.ArrayEnd;
            edits.push_back({open + 1, close, lead + rows + (m_ownLines ? "\n" : "")});
        }
    }
    // The loop below moves forward only. Edits arrive in the order of the Update calls, and within
    // one call suspension comes before pixel, whichever the file puts first.
    std::stable_sort(edits.begin(), edits.end(),
                     [](const TEdit& a, const TEdit& b) { return a.Begin < b.Begin; });
    // A file of CR LF lines gets CR LF in what is written into it too.
    const qsizetype lf = text.indexOf('\n');
    const bool crlf = lf > 0 && text[lf - 1] == '\r';
    QByteArray out;
    out.reserve(text.size() + 256 * qsizetype(m_appended.size()));
    // `pos` is the first byte of the old text not yet dealt with. An edit of [10, 14) copies the
    // bytes up to 10, adds its own text and goes on at 14; an insertion skips nothing.
    qsizetype pos = 0;
    for (const TEdit& e : edits) {
        out.append(text.constData() + pos, e.Begin - pos);
        out += crlf ? QByteArray(e.Text).replace("\n", "\r\n") : e.Text;
        pos = e.End;
    }
    out.append(text.constData() + pos, text.size() - pos);
    return out;
}
