// Where the values of a public table stand in its text, so that an export can change a few of
// them in place.

#include "core/PublicTable.h"

#include "core/Errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cstring>

namespace {

// Finds where values stand in a text that the JSON reader has accepted. It walks the text
// without building values, so that the export can change a few of them in place; every step
// stays inside the text whatever it holds.
class TScanner {
public:
    explicit TScanner(const QByteArray& text) : m_s(text.constData()), m_n(text.size()) {}

    qsizetype Blanks(qsizetype i) const {
        while (i < m_n && IsBlank(m_s[i]))
            ++i;
        return i;
    }
    bool At(qsizetype i, char c) const { return i < m_n && m_s[i] == c; }

    // `i` at the opening quote; the position after the closing one.
    qsizetype StringEnd(qsizetype i) const {
        for (qsizetype from = i + 1; from < m_n;) {
            const void* q = std::memchr(m_s + from, '"', size_t(m_n - from));
            if (!q)
                break;
            const qsizetype quote = static_cast<const char*>(q) - m_s;
            // A quote after an odd number of backslashes is part of the text.
            qsizetype b = quote;
            while (b > i + 1 && m_s[b - 1] == '\\')
                --b;
            if ((quote - b) % 2 == 0)
                return quote + 1;
            from = quote + 1;
        }
        return m_n;
    }

    qsizetype ValueEnd(qsizetype i) const {
        if (i >= m_n)
            return m_n;
        if (m_s[i] == '"')
            return StringEnd(i);
        if (m_s[i] == '{' || m_s[i] == '[') {
            int depth = 0;
            for (; i < m_n; ++i) {
                const char c = m_s[i];
                if (c == '"') {
                    i = StringEnd(i) - 1;
                } else if (c == '{' || c == '[') {
                    ++depth;
                } else if (c == '}' || c == ']') {
                    if (--depth == 0)
                        return i + 1;
                }
            }
            return m_n;
        }
        while (i < m_n && !IsBlank(m_s[i]) && m_s[i] != ',' && m_s[i] != ']' && m_s[i] != '}')
            ++i;
        return i;
    }

    // Calls f(key, keyBegin, value) for each member of the object whose brace is at `i`;
    // returns the position after its closing brace.
    template <typename F> qsizetype Members(qsizetype i, F&& f) const {
        i = Blanks(i + 1);
        if (At(i, '}'))
            return i + 1;
        while (i < m_n && At(i, '"')) {
            const qsizetype keyEnd = StringEnd(i);
            QByteArray decoded;
            const QByteArrayView key = Key(i, keyEnd, decoded);
            qsizetype v = Blanks(keyEnd);
            if (At(v, ':'))
                v = Blanks(v + 1);
            const qsizetype valueEnd = ValueEnd(v);
            f(key, i, TTextSpan{v, valueEnd});
            i = Blanks(valueEnd);
            if (!At(i, ','))
                break;
            i = Blanks(i + 1);
        }
        return At(i, '}') ? i + 1 : m_n;
    }

    QByteArray Bytes(qsizetype begin, qsizetype end) const {
        return QByteArray(m_s + begin, end - begin);
    }

private:
    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // The key's text between its quotes; one with escapes is decoded into `decoded`.
    QByteArrayView Key(qsizetype begin, qsizetype end, QByteArray& decoded) const {
        const QByteArrayView raw(m_s + begin + 1, std::max<qsizetype>(0, end - begin - 2));
        if (!raw.contains('\\'))
            return raw;
        decoded = QJsonDocument::fromJson("[" + Bytes(begin, end) + "]")
                      .array()
                      .at(0)
                      .toString()
                      .toUtf8();
        return decoded;
    }

    const char* m_s;
    qsizetype m_n;
};

// The spans of "x" and "y" of a pixel object.
void ScanPixel(const TScanner& sc, TTextSpan value, TTextSpan& x, TTextSpan& y) {
    x = y = TTextSpan();
    if (!sc.At(value.Begin, '{'))
        return;
    sc.Members(value.Begin, [&](QByteArrayView key, qsizetype, TTextSpan v) {
        if (key == QByteArrayView("x"))
            x = v;
        else if (key == QByteArrayView("y"))
            y = v;
    });
}

TPublicPlaces ScanStation(const TScanner& sc, TTextSpan object) {
    TPublicPlaces p;
    p.Object = object;
    if (!sc.At(object.Begin, '{'))
        return p;
    bool first = true;
    sc.Members(object.Begin, [&](QByteArrayView key, qsizetype keyBegin, TTextSpan v) {
        if (first) {
            const QByteArray lead = sc.Bytes(object.Begin + 1, keyBegin);
            const qsizetype nl = lead.lastIndexOf('\n');
            if (nl >= 0)
                p.MemberIndent = lead.mid(nl + 1);
            first = false;
        }
        if (key == QByteArrayView("is_suspended")) {
            p.Suspended = v;
        } else if (key == QByteArrayView("location")) {
            p.LocationKey = keyBegin;
            p.Colon = sc.Bytes(sc.StringEnd(keyBegin), v.Begin);
        } else if (key == QByteArrayView("point")) {
            p.Point = v;
            p.CenterX = p.CenterY = p.OffsetX = p.OffsetY = TTextSpan();
            if (!sc.At(v.Begin, '{'))
                return;
            sc.Members(v.Begin, [&](QByteArrayView inner, qsizetype, TTextSpan iv) {
                if (inner == QByteArrayView("center_point"))
                    ScanPixel(sc, iv, p.CenterX, p.CenterY);
                else if (inner == QByteArrayView("offset"))
                    ScanPixel(sc, iv, p.OffsetX, p.OffsetY);
            });
        }
    });
    return p;
}

// The places of every element of the array.
void ScanTable(TPublicTable& table) {
    table.Places.clear();
    const TScanner sc(table.Text);
    // The reader drops a byte-order mark, and the JSON parser one more.
    qsizetype i = 0;
    for (int mark = 0; mark < 2 && QByteArrayView(table.Text).sliced(i).startsWith("\xEF\xBB\xBF");
         ++mark)
        i += 3;
    i = sc.Blanks(i);
    if (!sc.At(i, '['))
        return;
    i = sc.Blanks(i + 1);
    while (i < table.Text.size() && !sc.At(i, ']')) {
        const qsizetype end = sc.ValueEnd(i);
        table.Places.push_back(ScanStation(sc, TTextSpan{i, end}));
        i = sc.Blanks(end);
        if (!sc.At(i, ','))
            break;
        i = sc.Blanks(i + 1);
    }
    table.ArrayEnd = sc.At(i, ']') ? i : -1;
}

} // namespace

void LocatePublicStations(TPublicTable& table) {
    if (table.Text.isEmpty())
        return; // a table that was not read from a file
    ScanTable(table);
    // The scan follows the reader; should they ever part, no edit of the text can be trusted.
    if (table.Places.size() != table.Points.size() || table.ArrayEnd < 0)
        throw EVarnelo(QStringLiteral("ファイルの配列の並びをたどれませんでした"));
}
