#include "core/SpotFiles.h"

#include "core/Convert.h"
#include "core/Errors.h"
#include "core/TextFile.h"

#include <charconv>
#include <string_view>
#include <type_traits>

const QString KansokutenHeader = QStringLiteral("v5 Kyoshin Monitor Base Data for Zintro");

const QString ChokaiName = QStringLiteral("\u9CE5\u6D77"); // 鳥海
const QString UkaiName = QStringLiteral("\u70CF\u6D77");   // 烏海

namespace {

// ---- writing ----

// Room for a line but its texts: three flags, eight numbers of at most 20 characters, the
// commas and CR LF.
constexpr qsizetype kLineRoom = 3 * 2 + 8 * 21 + 4 + 2;

// The two formats share their fields; the work file adds OnColor as field 3 and keeps names
// as stored. Straight into the file's buffer: a table of 1,749 lines is saved often.
char* PutSpotLine(const TKDataRec& r, bool workFile, char* dst) {
    auto number = [&dst](int64_t v) {
        dst = std::to_chars(dst, dst + 20, v).ptr;
        *dst++ = ',';
    };
    auto text = [&dst](const QString& s) {
        dst = PutCp932(s, dst);
        *dst++ = ',';
    };
    auto flag = [&dst](bool b) {
        *dst++ = b ? '1' : '0';
        *dst++ = ',';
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
    dst[-1] = '\r'; // the last comma
    *dst++ = '\n';
    return dst;
}

QByteArray SpotFile(const TKDataList& list, bool workFile) {
    qsizetype room = 2 * KansokutenHeader.size() + 2;
    for (auto* r : list)
        room += kLineRoom + 2 * (r->Name.size() + r->Prefecture.size() + r->SKeido.size() +
                                 r->SIdo.size()); // 烏海 is as long as the 鳥海 it stands for
    QByteArray bytes(room, Qt::Uninitialized);
    char* dst = bytes.data();
    if (!workFile) {
        dst = PutCp932(KansokutenHeader, dst);
        *dst++ = '\r';
        *dst++ = '\n';
    }
    for (auto* r : list) {
        try {
            dst = PutSpotLine(*r, workFile, dst);
        } catch (const std::exception& e) {
            // A text that code page 932 lacks blocks every save: say which station holds it.
            throw EVarnelo(QStringLiteral("観測点 \"%1\" (%2, %3, %4, %5): %6")
                               .arg(r->Name, r->Prefecture,
                                    r->KMType == kmtKik_net ? QStringLiteral("KiK-net")
                                                            : QStringLiteral("K-NET"),
                                    r->SKeido, r->SIdo, ErrorText(e)));
        }
    }
    bytes.truncate(dst - bytes.constData());
    return bytes;
}

// ---- reading ----

// The reader walks code page 932 bytes, or the UTF-16 of a file with a byte-order mark, with
// the rules of ReadTextFile, TrimBlanks and NextField on the decoded text. That holds for the
// bytes because no two-byte character of code page 932 ends in a byte below 0x40, so a CR,
// LF, blank or comma byte is always that character, and ASCII bytes are ASCII characters.
template <class Ch> using TText = std::basic_string_view<Ch>;

template <class Ch> bool IsBlank(Ch c) {
    return static_cast<std::make_unsigned_t<Ch>>(c) <= 0x20;
}
template <class Ch> bool IsBreak(Ch c) {
    return c == Ch('\r') || c == Ch('\n');
}

QString Decode(TText<char> f) {
    return DecodeCp932(QByteArrayView(f.data(), qsizetype(f.size())));
}
QString Decode(TText<char16_t> f) {
    return QStringView(f.data(), qsizetype(f.size())).toString();
}
QString Ascii(TText<char> f) {
    return QString::fromLatin1(f.data(), qsizetype(f.size()));
}
QString Ascii(TText<char16_t> f) {
    return Decode(f);
}
QByteArrayView Chars(TText<char> f) {
    return QByteArrayView(f.data(), qsizetype(f.size()));
}
QStringView Chars(TText<char16_t> f) {
    return QStringView(f.data(), qsizetype(f.size()));
}

// A number that does not convert goes through the conversion of the decoded text, which
// raises the error that names it.
template <class Ch> int32_t IntField(TText<Ch> f) {
    int32_t v = 0;
    return TryStrToInt(Chars(f), v) ? v : StrToInt(Decode(f));
}
// A coordinate keeps its text and its value. A text that converts is ASCII, which needs no
// decoding.
template <class Ch> float Coordinate(TText<Ch> f, QString& text) {
    double v = 0;
    if (TryStrToFloat(Chars(f), v)) {
        text = Ascii(f);
        return static_cast<float>(v);
    }
    text = Decode(f);
    return static_cast<float>(StrToFloat(text));
}

template <class Ch> bool FlagField(TText<Ch> f) {
    return !(f.size() == 1 && f[0] == Ch('0'));
}
// Only the three kinds there are; a narrowed 300 would load as a kind the file never said.
template <class Ch> TKMType KindField(TText<Ch> f) {
    const int32_t kind = IntField(f);
    if (kind < kmtNone || kind > kmtK_net)
        throw EVarnelo(
            QStringLiteral("'%1' は観測網の種別 (0, 1, 2) ではありません").arg(Decode(f)));
    return static_cast<TKMType>(kind);
}

template <class Ch> class TSpotReader {
public:
    TSpotReader(TText<Ch> text, bool workFile)
        : m_p(text.data()), m_end(text.data() + text.size()), m_workFile(workFile) {}

    std::optional<TSpotRows> Read() {
        if (m_p == m_end)
            return std::nullopt;
        TSpotRows rows;
        // Short lines are about 50 bytes.
        rows.reserve(size_t(m_end - m_p) / 48 + 1);
        qsizetype index = 0;
        if (!m_workFile) {
            NextLine();
            index = 1;
        }
        for (; m_p < m_end; ++index) {
            while (m_p < m_end && IsBlank(*m_p) && !IsBreak(*m_p))
                ++m_p;
            if (m_p < m_end && !IsBreak(*m_p)) {
                try {
                    rows.push_back(Spot());
                } catch (const std::exception& e) {
                    throw ErrorAtLine(index, e);
                }
            }
            NextLine();
        }
        return rows;
    }

private:
    // Past the rest of the line and its CR, LF or CR LF.
    void NextLine() {
        while (m_p < m_end && !IsBreak(*m_p))
            ++m_p;
        if (m_p < m_end && *m_p++ == Ch('\r') && m_p < m_end && *m_p == Ch('\n'))
            ++m_p;
    }

    // The next field of the line, which is empty once the line has ended; the one that ends
    // the line loses the line's trailing blanks.
    TText<Ch> Field() {
        const Ch* const begin = m_p;
        while (m_p < m_end && *m_p != Ch(',') && !IsBreak(*m_p))
            ++m_p;
        const Ch* end = m_p;
        if (m_p < m_end && *m_p == Ch(','))
            ++m_p;
        else
            while (end > begin && IsBlank(end[-1]))
                --end;
        return TText<Ch>(begin, size_t(end - begin));
    }

    // The usual number, a minus and up to nine digits, is read as its field is scanned; any
    // other text goes through the conversion.
    int32_t Int() {
        const Ch* p = m_p;
        const bool negative = p < m_end && *p == Ch('-');
        p += negative;
        const Ch* const digits = p;
        const Ch* const limit = m_end - p > 9 ? p + 9 : m_end;
        int32_t v = 0;
        for (unsigned d; p < limit && (d = unsigned(*p) - '0') <= 9; ++p)
            v = v * 10 + int32_t(d);
        if (p == digits || (p < m_end && *p != Ch(',') && !IsBreak(*p)))
            return IntField(Field());
        m_p = p < m_end && *p == Ch(',') ? p + 1 : p;
        return negative ? -v : v;
    }

    // A sorted table repeats each prefecture row after row: one shared string for a run.
    const QString& Prefecture(TText<Ch> f) {
        if (f != m_lastPrefecture || m_prefecture.isNull()) {
            m_prefecture = Decode(f);
            m_lastPrefecture = f;
        }
        return m_prefecture;
    }

    // Field by field in the order of the file, so that the first bad one is the one named.
    std::unique_ptr<TKDataRec> Spot() {
        auto r = std::make_unique<TKDataRec>();
        r->Active = FlagField(Field());
        r->Enabled = FlagField(Field());
        r->OnColor = m_workFile && FlagField(Field());
        r->KMType = KindField(Field());
        r->Name = Decode(Field());
        r->Prefecture = Prefecture(Field());
        r->AreaCode = Int();
        r->PrefCode = Int();
        const TText<Ch> keido = Field();
        const TText<Ch> ido = Field();
        r->Keido = Coordinate(keido, r->SKeido);
        r->Ido = Coordinate(ido, r->SIdo);
        r->XPos = Int();
        r->YPos = Int();
        r->OffX = Int();
        r->OffY = Int();
        r->T100Index = Int();
        return r;
    }

    const Ch* m_p;
    const Ch* const m_end;
    const bool m_workFile;
    TText<Ch> m_lastPrefecture;
    QString m_prefecture;
};

std::optional<TSpotRows> ReadSpotFile(const QByteArray& bytes, bool workFile) {
    // A file with a byte-order mark is decoded whole; the viewer's own files have none.
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") ||
        bytes.startsWith("\xFE\xFF")) {
        const QString text = DecodeText(bytes);
        return TSpotReader<char16_t>(
                   TText<char16_t>(reinterpret_cast<const char16_t*>(text.constData()),
                                   size_t(text.size())),
                   workFile)
            .Read();
    }
    return TSpotReader<char>(TText<char>(bytes.constData(), size_t(bytes.size())), workFile).Read();
}
} // namespace

QByteArray MakeDataFile(const TKDataList& list) {
    return SpotFile(list, false);
}

QByteArray MakeTempFile(const TKDataList& list) {
    return SpotFile(list, true);
}

std::optional<TSpotRows> ReadDataFile(const QByteArray& bytes) {
    return ReadSpotFile(bytes, false);
}

std::optional<TSpotRows> ReadTempFile(const QByteArray& bytes) {
    return ReadSpotFile(bytes, true);
}
