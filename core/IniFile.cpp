/*
 * Turns INI text into a hash of sections, each a hash of keys, filled once by Parse and only read
 * afterwards. Names are lower-cased on the way in and again in HasSection and Read, so both sides
 * must keep using AsciiLower to meet.
 */
#include "core/IniFile.h"

#include "core/Convert.h"
#include "core/TextFile.h"

namespace {

QString AsciiLower(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return out;
}

} // namespace

TIniFile TIniFile::Parse(const QString& text) {
    TIniFile ini;
    // Points into `ini.m_sections`; only a header adds to that hash, and it sets the pointer anew,
    // so no rehash leaves it stale.
    QHash<QString, QString>* section = nullptr;
    for (const QString& raw : SplitLines(text)) {
        const QString line = TrimBlanks(raw);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.lastIndexOf(u']');
            // "[a]b]" has `close` 4 and names "a]b". Without a "]" `section` stays, so the keys
            // below join the section before.
            if (close > 0)
                section = &ini.m_sections[AsciiLower(TrimBlanks(line.mid(1, close - 1)))];
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Keys before the first section and lines without "=" belong to nothing we read.
        if (section == nullptr || eq < 0)
            continue;
        const QString key = AsciiLower(TrimBlanks(line.left(eq)));
        if (key.isEmpty() || section->contains(key))
            continue;
        // Trimmed before the quotes go, so blanks inside the quotes survive.
        QString value = TrimBlanks(line.mid(eq + 1));
        // As the profile functions do: one pair of double quotes around the value goes.
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.mid(1, value.size() - 2);
        section->insert(key, value);
    }
    return ini;
}

TIniFile TIniFile::Load(const QString& path) {
    return Parse(DecodeText(ReadFileBytes(path)));
}

bool TIniFile::HasSection(const QString& section) const {
    return m_sections.contains(AsciiLower(section));
}

QString TIniFile::Read(const QString& section, const QString& key, const QString& def) const {
    const auto s = m_sections.constFind(AsciiLower(section));
    if (s == m_sections.constEnd())
        return def;
    const auto v = s->constFind(AsciiLower(key));
    return v == s->constEnd() ? def : *v;
}
