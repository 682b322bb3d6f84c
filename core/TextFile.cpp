#include "core/TextFile.h"

#include "core/Errors.h"
#include "core/OwnFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

class TSystemFileWriter : public IFileWriter {
public:
    long Write(const Platform::TFile& file, const char* data, size_t size) override {
        return long(Platform::Write(file, data, qint64(size)));
    }
    int Rename(const QString& from, const QString& to) override {
        return Platform::ReplaceFile(from, to) ? 0 : -1;
    }
};

IFileWriter* g_fileWriter = nullptr;

IFileWriter& FileWriter() {
    return g_fileWriter ? *g_fileWriter : SystemFileWriter();
}

constexpr char16_t kNoChar = 0xFFFF; // no CP932 character ends here

// Code page 932 as tables: every single byte and every pair after a lead byte, asked of the
// system's converter once per process. Decoding a station list then costs a table read per
// character instead of a trip through the converter.
struct TCp932Tables {
    std::array<char16_t, 256> Single;
    std::array<bool, 256> Lead;
    std::vector<char16_t> Pair; // [lead << 8 | trail]

    TCp932Tables() : Pair(65536, kNoChar) {
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            char16_t& single = Single[size_t(b)];
            const Platform::TCp932 r = Platform::DecodeCp932Bytes(&c, 1, single);
            if (r != Platform::TCp932::Char)
                single = kNoChar;
            Lead[size_t(b)] = r == Platform::TCp932::Incomplete;
            if (!Lead[size_t(b)])
                continue;
            for (int t = 0; t < 256; ++t) {
                const char pair[2] = {c, char(t)};
                char16_t& u = Pair[size_t(b << 8 | t)];
                if (Platform::DecodeCp932Bytes(pair, 2, u) != Platform::TCp932::Char)
                    u = kNoChar;
            }
        }
    }
};
} // namespace

QString DecodeCp932(QByteArrayView bytes) {
    static const TCp932Tables tables;
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype o = 0;
    for (qsizetype i = 0; i < n;) {
        const uchar b = p[i];
        char16_t c = tables.Single[b];
        if (c != kNoChar) {
            ++i;
        } else if (tables.Lead[b] && i + 1 < n &&
                   (c = tables.Pair[size_t(b) << 8 | p[i + 1]]) != kNoChar) {
            i += 2;
        } else {
            // A byte that is no code page 932 character becomes U+FFFD and reading goes on,
            // as a Windows text reader does; saving such text later reports it.
            c = 0xFFFD;
            ++i;
        }
        dst[o++] = c;
    }
    out.truncate(o);
    return out;
}

// What the converter makes of each character is asked once per character and process: a table
// line is mostly ASCII digits, and the same few hundred characters of the names come back every
// time. An entry is 0 when not yet asked, else its byte count in the high half and the bytes.
char* PutCp932(QStringView text, char* dst) {
    static std::vector<uint32_t> cache(65536, 0);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        // Code page 932 keeps ASCII as it is.
        if (u < 0x80) {
            *dst++ = char(u);
            continue;
        }
        uint32_t& e = cache[u];
        if (e == 0) {
            char buf[2] = {0, 0};
            const int n = Platform::EncodeCp932Char(u, buf);
            e = n == 0 ? 0xFFFFFFFFu
                       : (uint32_t(n) << 16) | uchar(buf[0]) |
                             (n == 2 ? uint32_t(uchar(buf[1])) << 8 : 0);
        }
        if (e == 0xFFFFFFFFu) {
            const QChar c = text[i];
            throw EVarnelo(QStringLiteral("文字 '%1' (U+%2) は Shift_JIS で書けません")
                               .arg(QString(c))
                               .arg(c.unicode(), 4, 16, QLatin1Char('0')));
        }
        *dst++ = char(e & 0xFF);
        if ((e >> 16) == 2)
            *dst++ = char((e >> 8) & 0xFF);
    }
    return dst;
}

QByteArray EncodeCp932(const QString& text) {
    QByteArray out(2 * text.size(), Qt::Uninitialized);
    out.truncate(PutCp932(text, out.data()) - out.constData());
    return out;
}

QString DecodeText(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE)(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE)(bytes.mid(2));
    return DecodeCp932(bytes);
}

QStringList SplitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool IsFile(const QString& path) {
    return QFileInfo(path).isFile();
}

QByteArray ReadFileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EVarnelo(
            QStringLiteral("ファイル \"%1\" を開けません。%2").arg(path, f.errorString()));
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw EVarnelo(
            QStringLiteral("ファイル \"%1\" を読めません。%2").arg(path, f.errorString()));
    return bytes;
}

QStringList ReadTextFile(const QString& path) {
    return SplitLines(DecodeText(ReadFileBytes(path)));
}

namespace {
QString SystemText(Platform::TError err) {
    return Platform::ErrorText(err);
}

QString LastErrorText() {
    return SystemText(Platform::LastError());
}
} // namespace

namespace {
QString KindOfFile(Platform::TKind kind) {
    switch (kind) {
    case Platform::TKind::Folder:
        return QStringLiteral("フォルダ");
    case Platform::TKind::Pipe:
        return QStringLiteral("パイプ (FIFO)");
    case Platform::TKind::CharDevice:
        return QStringLiteral("キャラクタデバイス");
    case Platform::TKind::BlockDevice:
        return QStringLiteral("ブロックデバイス");
    case Platform::TKind::Socket:
        return QStringLiteral("ソケット");
    default:
        return QStringLiteral("特殊なファイル");
    }
}
} // namespace

// Reads a regular file of at most `limit` bytes. Opened without blocking, so that a pipe
// without a writer is refused rather than waited for, and checked on the open file, so that
// what was checked is what is read.
QByteArray ReadRegularFile(const QString& path, qint64 limit) {
    const Platform::TFile file = Platform::OpenFile(path, Platform::TAccess::Read, true);
    if (!file.IsOpen())
        throw EVarnelo(
            QStringLiteral("ファイル \"%1\" を開けません。%2").arg(path, LastErrorText()));
    Platform::TFileStatus st;
    if (!Platform::StatusOf(file, st))
        throw EVarnelo(
            QStringLiteral("ファイル \"%1\" を読めません。%2").arg(path, LastErrorText()));
    if (st.Kind != Platform::TKind::Regular)
        throw EVarnelo(QStringLiteral("\"%1\" は%2で、通常のファイルではありません。")
                           .arg(path, KindOfFile(st.Kind)));
    const auto tooLarge = [&] {
        return EVarnelo(
            QStringLiteral("ファイル \"%1\" は %2 バイトより大きいです。").arg(path).arg(limit));
    };
    if (st.Size > limit)
        throw tooLarge();
    // The file may grow while it is read: one byte more than the limit tells.
    QByteArray bytes(qsizetype(st.Size) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > limit)
                throw tooLarge();
            bytes.resize(std::min<qsizetype>(qsizetype(limit) + 1, 2 * got + 4096));
        }
        const qint64 n = Platform::Read(file, bytes.data() + got, bytes.size() - got);
        if (n < 0 && Platform::IsError(Platform::LastError(), Platform::TErrorKind::Interrupted))
            continue;
        if (n < 0)
            throw EVarnelo(
                QStringLiteral("ファイル \"%1\" を読めません。%2").arg(path, LastErrorText()));
        if (n == 0)
            break;
        got += n;
    }
    if (got > limit)
        throw tooLarge();
    bytes.truncate(got);
    return bytes;
}

QString WriteTarget(const QString& path) {
    auto refuse = [&](const QString& why) {
        return EVarnelo(QStringLiteral("ファイル \"%1\" を作成できません。%2").arg(path, why));
    };
    QString target = QFileInfo(path).absoluteFilePath();
    // A lock or a temporary of this program is no file to write, through a link or not.
    auto own = [&](const QString& file) {
        if (IsOwnName(QFileInfo(file).fileName()))
            throw refuse(QStringLiteral("この名前は Varnelo が一時ファイルとロックに使うものです。"
                                        "何も書き込んでいません。"));
    };
    own(target);
    // Links are followed by hand so that a dangling one still names the file to make; a
    // loop ends like the system's own resolution does.
    for (int hops = 0;; ++hops) {
        Platform::TFileStatus lst;
        if (Platform::StatusAt(target, false, lst) && lst.Kind == Platform::TKind::Link) {
            if (hops >= 40)
                throw refuse(SystemText(Platform::ErrorOf(Platform::TErrorKind::Loop)));
            // Another user's link in a folder that everyone may write to would let that user
            // choose what this run writes (root's files included).
            if (!Platform::TrustedEntry(target, lst))
                throw refuse(QStringLiteral("\"%1\" は、誰でも書き込めるフォルダ %2 に別のユーザー"
                                            "が作ったリンクです。Varnelo はこのリンクをたどらず、"
                                            "何も書き込んでいません。")
                                 .arg(target, QFileInfo(target).absolutePath()));
            // What it leads to as the system follows it: /dev/fd/N names its pipe this way.
            Platform::TFileStatus st;
            if (Platform::StatusAt(target, true, st) && st.Kind != Platform::TKind::Regular)
                throw refuse(
                    QStringLiteral("%1で、通常のファイルではありません。何も書き込んでいません。")
                        .arg(KindOfFile(st.Kind)));
            target = QFileInfo(target).symLinkTarget();
            if (target.isEmpty())
                throw refuse(QStringLiteral("リンクを読み取れません。"));
            continue;
        }
        Platform::TFileStatus st;
        if (Platform::StatusAt(target, true, st)) {
            // A pipe, device or folder would be replaced by a regular file, and a process
            // substitution's /dev/fd/N names a pipe that no rename can reach.
            if (st.Kind != Platform::TKind::Regular)
                throw refuse(
                    QStringLiteral("%1で、通常のファイルではありません。何も書き込んでいません。")
                        .arg(KindOfFile(st.Kind)));
            QString real = QFileInfo(target).canonicalFilePath();
            if (real.isEmpty())
                throw refuse(QStringLiteral("実際の場所がわかりません。"));
            own(real);
            return real;
        }
        if (!Platform::IsError(Platform::LastError(), Platform::TErrorKind::NotFound))
            throw refuse(LastErrorText());
        own(target);
        return target;
    }
}

IFileWriter& SystemFileWriter() {
    static TSystemFileWriter writer;
    return writer;
}

IFileWriter* SetFileWriter(IFileWriter* writer) {
    return std::exchange(g_fileWriter, writer);
}

namespace {
// Writes all of `bytes` to `file` and makes them durable; an empty text on success, else why
// not.
QString WriteAllAndSync(const Platform::TFile& file, const QByteArray& bytes) {
    // Straight to the file: QFile reports a short write on a full disk as "Unknown error",
    // having lost the system's error that says why.
    const char* p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const long n = FileWriter().Write(file, p, size_t(left));
        if (n < 0 && Platform::IsError(Platform::LastError(), Platform::TErrorKind::Interrupted))
            continue;
        if (n <= 0)
            return SystemText(n < 0 ? Platform::LastError()
                                    : Platform::ErrorOf(Platform::TErrorKind::Io));
        p += n;
        left -= n;
    }
    // A finished table must survive a power cut that follows the rename.
    if (!Platform::Sync(file))
        return LastErrorText();
    return {};
}

// Six letters or digits for a temporary's name.
QByteArray RandomEnding() {
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QByteArray ending(6, '0');
    for (char& c : ending)
        c = kDigits[QRandomGenerator::global()->bounded(62)];
    return ending;
}

// Gives the replacement what the old file has (mode, owner and group); false when it cannot
// have them, so that only a write in place keeps them. A new file keeps what the umask gave.
bool TakeOver(const Platform::TFile& file, const Platform::TFileStatus* old) {
    return !old || Platform::TakeOver(file, *old);
}

// Writes the file through a temporary in its folder, renamed over it; false (and nothing
// written) when the replacement could not have the old file's owner. Raises with the reason
// on a failure, leaving the old file as it was.
bool ReplaceAtomically(const QFileInfo& info, const QByteArray& bytes,
                       const Platform::TFileStatus* old,
                       const std::function<EVarnelo(const QString&)>& fail) {
    const QString to = info.absoluteFilePath();
    auto temporary = [&] {
        return OwnTemporaryFile(info.absolutePath(), info.fileName(), RandomEnding());
    };
    // The bytes go to a file without a name, which gets one only when it is whole and is then
    // renamed at once: a run killed while it writes leaves nothing behind. It is held locked
    // until then, so that a clean-up of left temporaries passes it by. New files get what the
    // umask leaves of 0666, as every editor's do.
    if (Platform::TFile unnamed =
            Platform::CreateUnnamedFile(info.absolutePath(), Platform::TAccess::Write, 0666);
        unnamed.IsOpen()) {
        if (!TakeOver(unnamed, old))
            return false;
        Platform::Lock(unnamed, true);
        const QString why = WriteAllAndSync(unnamed, bytes);
        if (!why.isEmpty())
            throw fail(why);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QString name = temporary();
            if (!Platform::NameFile(unnamed, name)) {
                if (Platform::IsError(Platform::LastError(), Platform::TErrorKind::Exists))
                    continue;
                break; // no /proc, or a file system that cannot link it: the named way
            }
            Platform::ReadyToReplace(unnamed);
            if (FileWriter().Rename(name, to) != 0) {
                const Platform::TError err = Platform::LastError();
                Platform::RemoveFile(name);
                throw fail(SystemText(err));
            }
            return true;
        }
    }

    QString name;
    Platform::TFile named;
    for (int attempt = 0; attempt < 100 && !named.IsOpen(); ++attempt) {
        name = temporary();
        named = Platform::CreateNewFile(name, Platform::TAccess::Write, 0666);
        if (!named.IsOpen() &&
            !Platform::IsError(Platform::LastError(), Platform::TErrorKind::Exists))
            throw fail(LastErrorText());
    }
    if (!named.IsOpen())
        throw fail(SystemText(Platform::ErrorOf(Platform::TErrorKind::Exists)));
    Platform::Lock(named, true);
    auto drop = [&] { Platform::RemoveFile(name); };
    if (!TakeOver(named, old)) {
        drop();
        return false;
    }
    const QString why = WriteAllAndSync(named, bytes);
    if (!why.isEmpty()) {
        drop();
        throw fail(why);
    }
    Platform::ReadyToReplace(named);
    // The rename replaces the old file atomically.
    if (FileWriter().Rename(name, to) != 0) {
        const Platform::TError err = Platform::LastError();
        drop();
        throw fail(SystemText(err));
    }
    return true;
}

// What an old-bytes file holds: this line, the file's name, the old bytes' size and SHA-256,
// the SHA-256 of the bytes being written (one line each), then the old bytes. A file that does
// not check out was never finished and is never used.
const QByteArray kOldBytesHeader = QByteArrayLiteral("Varnelo old bytes 1\n");

QByteArray Sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The name, bytes and the new bytes' digest that an old-bytes file keeps; false when it is not
// a whole one.
bool ReadOldBytes(const QByteArray& text, QString& name, QByteArray& bytes, QByteArray& written) {
    if (!text.startsWith(kOldBytesHeader))
        return false;
    qsizetype at = kOldBytesHeader.size();
    QByteArray fields[4];
    for (QByteArray& field : fields) {
        const qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            return false;
        field = text.mid(at, end - at);
        at = end + 1;
    }
    bool ok = false;
    const qint64 size = fields[1].toLongLong(&ok);
    if (!ok || size != text.size() - at)
        return false;
    bytes = text.mid(at);
    name = QString::fromUtf8(fields[0]);
    written = fields[3];
    return Sha256(bytes) == fields[2] && !name.isEmpty() && !name.contains(u'/') &&
           !name.contains(u'\\') && name != u"." && name != u"..";
}

// Puts the old bytes whole beside the file before it is written in place, so that a run killed
// during the write leaves them for the next start: written and synced without a name where the
// system can, then named. The copy has the file's owner and mode where the system lets it.
void KeepOldBytes(const QFileInfo& info, const QByteArray& before, const QByteArray& bytes,
                  const Platform::TFileStatus& old,
                  const std::function<EVarnelo(const QString&)>& fail) {
    const QString keep = OwnOldBytesFile(info.absoluteFilePath());
    const QByteArray text = kOldBytesHeader + info.fileName().toUtf8() + '\n' +
                            QByteArray::number(before.size()) + '\n' + Sha256(before) + '\n' +
                            Sha256(bytes) + '\n' + before;
    auto refuse = [&](const QString& why) {
        return fail(
            QStringLiteral("元の内容を横に残せません (%1)。何も書き込んでいません。").arg(why));
    };
    const int mode = int(old.Mode & 0666);
    QString name;
    Platform::TFile file =
        Platform::CreateUnnamedFile(info.absolutePath(), Platform::TAccess::Write, mode);
    const bool unnamed = file.IsOpen();
    if (!unnamed) {
        name = OwnTemporaryFile(info.absolutePath(), QFileInfo(keep).fileName(), RandomEnding());
        file = Platform::CreateNewFile(name, Platform::TAccess::Write, mode);
        if (!file.IsOpen())
            throw refuse(LastErrorText());
    }
    Platform::Lock(file, true);
    Platform::TakeOver(file, old);
    QString why = WriteAllAndSync(file, text);
    if (why.isEmpty() && unnamed) {
        name = OwnTemporaryFile(info.absolutePath(), QFileInfo(keep).fileName(), RandomEnding());
        if (!Platform::NameFile(file, name))
            why = LastErrorText();
    }
    if (why.isEmpty() && Platform::ReplaceFile(name, keep))
        return;
    if (why.isEmpty())
        why = LastErrorText();
    if (!name.isEmpty())
        Platform::RemoveFile(name);
    throw refuse(why);
}

// Writes `bytes` over the open file from its start and cuts it there; an empty text, or why not.
QString Overwrite(const Platform::TFile& file, const QByteArray& bytes) {
    QString why = Platform::Rewind(file) ? WriteAllAndSync(file, bytes) : LastErrorText();
    if (why.isEmpty() && (!Platform::Truncate(file, bytes.size()) || !Platform::Sync(file)))
        why = LastErrorText();
    return why;
}

// Writes the file in place, keeping its links and owner. Not atomic: its old bytes wait beside
// it (KeepOldBytes) until the write has ended, and on a failure they are written back.
void WriteInPlace(const QFileInfo& info, const QByteArray& bytes, const Platform::TFileStatus& old,
                  const std::function<EVarnelo(const QString&)>& fail) {
    const Platform::TFile file =
        Platform::OpenFile(info.absoluteFilePath(), Platform::TAccess::ReadWrite, false);
    if (!file.IsOpen())
        throw fail(LastErrorText());
    Platform::TFileStatus now;
    if (!Platform::StatusOf(file, now) || !Platform::SameFile(now, old))
        throw fail(QStringLiteral("書き込み中に変更されました。何も書き込んでいません。"));
    QByteArray before(qsizetype(now.Size), Qt::Uninitialized);
    if (Platform::ReadAt(file, 0, before.data(), before.size()) != before.size())
        throw fail(LastErrorText());
    KeepOldBytes(info, before, bytes, now, fail);
    const QString keep = OwnOldBytesFile(info.absoluteFilePath());
    const QString why = Overwrite(file, bytes);
    if (why.isEmpty()) {
        Platform::RemoveFile(keep);
        return;
    }
    const bool restored = Overwrite(file, before).isEmpty();
    if (restored)
        Platform::RemoveFile(keep);
    throw fail(why + (restored ? QStringLiteral("。元のファイルを書き戻しました。")
                               : QStringLiteral("。ファイルは不完全かもしれません。元の内容は"
                                                "次の起動時に %1 から戻します。")
                                     .arg(keep)));
}

// Puts back the old bytes kept at `keep` into the file they name beside it, unless that file is
// whole (the old bytes, or all of the new), then removes them; the file put back, or empty when
// it was whole or `keep` is not a whole old-bytes file that may be trusted.
QString PutBack(const QString& keep) {
    const Platform::TFile kept = Platform::OpenFile(keep, Platform::TAccess::Read, false);
    Platform::TFileStatus st;
    if (!kept.IsOpen() || !Platform::StatusOf(kept, st) || st.Kind != Platform::TKind::Regular ||
        st.Links != 1 || !Platform::TrustedEntry(keep, st) || st.Size > (qint64(1) << 31))
        return {};
    QByteArray text(qsizetype(st.Size), Qt::Uninitialized);
    if (Platform::ReadAt(kept, 0, text.data(), text.size()) != text.size())
        return {};
    QString name;
    QByteArray bytes, written;
    if (!ReadOldBytes(text, name, bytes, written))
        return {};
    QString target = QFileInfo(keep).dir().filePath(name);
    if (OwnOldBytesFile(target) != keep)
        return {};
    const Platform::TFile file = Platform::OpenFile(target, Platform::TAccess::ReadWrite, false);
    Platform::TFileStatus ts;
    if (!file.IsOpen() || !Platform::StatusOf(file, ts) || ts.Kind != Platform::TKind::Regular ||
        ts.Size > (qint64(1) << 31))
        return {};
    // A run killed before its write began, or after it ended, left the file whole.
    QByteArray now(qsizetype(ts.Size), Qt::Uninitialized);
    if (Platform::ReadAt(file, 0, now.data(), now.size()) != now.size())
        return {};
    const QByteArray digest = Sha256(now);
    const bool whole = digest == written || now == bytes;
    if (!whole && !Overwrite(file, bytes).isEmpty())
        return {};
    Platform::RemoveFile(keep);
    return whole ? QString() : target;
}
} // namespace

QStringList PutBackOldBytes(const QString& folder) {
    QStringList restored;
    const QStringList entries =
        QDir(folder).entryList({QStringLiteral(".*.varnelo-old")},
                               QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& entry : entries) {
        const QString target = PutBack(QDir(folder).filePath(entry));
        if (!target.isEmpty())
            restored << target;
    }
    return restored;
}

void WriteFileAtomic(const QString& path, const QByteArray& bytes) {
    // The real file is replaced in its own folder; a link to it stays a link.
    const QFileInfo info(WriteTarget(path));
    auto fail = [&](const QString& why) {
        // Through a link, the real file's folder is the one to look at.
        if (info.absoluteFilePath() != QFileInfo(path).absoluteFilePath())
            return EVarnelo(QStringLiteral("ファイル \"%1\" (リンク \"%2\" の先) を作成できません。"
                                           "%3")
                                .arg(info.absoluteFilePath(), path, why));
        return EVarnelo(QStringLiteral("ファイル \"%1\" を作成できません。%2").arg(path, why));
    };
    // What a killed write left in this folder goes before the next one starts; a file that a
    // killed write in place left half written first gets its old bytes back, so that what this
    // write keeps of it is whole.
    PutBack(OwnOldBytesFile(info.absoluteFilePath()));
    RemoveLeftOwnFiles(info.absolutePath());
    const QString to = info.absoluteFilePath();
    Platform::TFileStatus old;
    const bool exists = Platform::StatusAt(to, true, old);
    if (exists && (old.ReadOnly || !Platform::MayWrite(to)))
        throw fail(QStringLiteral("読み取り専用です。何も書き込んでいません。"));
    // A file with other links keeps them, and one of another owner keeps its owner, as careful
    // editors keep them: such a file is written in place.
    if (exists && old.Links > 1)
        return WriteInPlace(info, bytes, old, fail);
    if (!ReplaceAtomically(info, bytes, exists ? &old : nullptr, fail))
        WriteInPlace(info, bytes, old, fail);
}

void WriteTextFile(const QString& path, const QStringList& lines) {
    // Line by line into one buffer, without a whole text in between.
    qsizetype size = 0;
    for (const QString& l : lines)
        size += 2 * l.size() + 2;
    QByteArray bytes(size, Qt::Uninitialized);
    char* dst = bytes.data();
    for (const QString& l : lines) {
        dst = PutCp932(l, dst);
        *dst++ = '\r';
        *dst++ = '\n';
    }
    bytes.truncate(dst - bytes.constData());
    WriteFileAtomic(path, bytes);
}

QByteArray TabSeparatedLine(const QStringList& fields) {
    QByteArray line;
    for (const QString& field : fields) {
        QByteArray bytes = field.toUtf8();
        for (char& c : bytes)
            if (c == '\t' || c == '\n' || c == '\r')
                c = ' ';
        line += bytes;
        line += '\t';
    }
    if (line.isEmpty())
        line += '\n';
    else
        line[line.size() - 1] = '\n';
    return line;
}
