#pragma once

#include <QHash>
#include <QString>

// A read-only INI file with the rules of Windows' profile functions: section and key names
// match without regard to ASCII case, a value is everything after the first "=" (blanks
// around it trimmed, ";" inside kept), a key given twice keeps its first value, and a section
// given twice is one section. Lines starting with ";" are comments; indented lines are plain
// lines; there is no limit on line length.
class TIniFile {
public:
    static TIniFile Parse(const QString& text);
    // Through the text codec. Raises EVarnelo when the file cannot be read.
    static TIniFile Load(const QString& path);

    bool HasSection(const QString& section) const;
    // `def` only when the key is absent; a key with nothing after "=" reads as "".
    QString Read(const QString& section, const QString& key, const QString& def = {}) const;

private:
    // By ASCII lower-case names.
    QHash<QString, QHash<QString, QString>> m_sections;
};
