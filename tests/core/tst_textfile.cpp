/*
 * Exercises the text layer from both ends: bytes to lines through DecodeText and the CP932 codec,
 * and lines to disk through WriteTextFile and WriteFileAtomic. Qt Test runs a slot once per row of
 * its `_data` partner, and the slot fetches the columns by name. A write test lays out a fresh
 * TTestDir, writes, catches EVarnelo for its message, then compares message, bytes and folder
 * listing, so that a leftover temporary shows up as well as a wrong result. Recovery tests instead
 * stage what a killed run leaves and call RemoveLeftOwnFiles or PutBackOldBytes. Tests share no
 * members; the umask is process-wide and has to be restored by the test that changes it.
 */
#include "FailingFileWriter.h"
#include "Links.h"
#include "TestDir.h"
#include "core/Errors.h"
#include "core/OwnFiles.h"
#include "core/Platform.h"
#include "core/TextFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>
#endif

// Qt finds tests through the meta-object, so a new test must be a private slot, and its table must
// bear the same name with `_data` added. Without that match the slot runs once with no data and
// its QFETCH fails.
class TstTextFile : public QObject {
    Q_OBJECT
private slots:
    void decode_data();
    void decode();
    void cp932RoundTrip();
    void cp932AsIconvReadsIt();
    void cp932SameOnEverySystem_data();
    void cp932SameOnEverySystem();
    void cp932WholeTableSameOnEverySystem();
    void unmappableCharacterFails();
    void writeEndsEveryLineWithCrLf();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void missingFileFails();
    void writeFollowsLinks_data();
    void writeFollowsLinks();
    void writeRefusesWhatIsNoFile_data();
    void writeRefusesWhatIsNoFile();
    void writeKeepsWhatTheUserSet_data();
    void writeKeepsWhatTheUserSet();
    void fileHeldOpenByAnotherProgram();
    void writeRefusesOwnNames_data();
    void writeRefusesOwnNames();
    void leftTemporariesAreRemoved_data();
    void leftTemporariesAreRemoved();
    void killedWriteInPlaceIsPutBack_data();
    void killedWriteInPlaceIsPutBack();
    void linksOfOthersInSharedFolders_data();
    void linksOfOthersInSharedFolders();
};

void TstTextFile::decode_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    // The last two characters are the ones whose codes 81 60 and 81 7C are read differently by
    // different Shift_JIS tables, so the rows also catch a wrong choice of table.
    const QString jp = QStringLiteral("東京都,～－");
    // A final break ends the last line and does not open another, so "b\r\n" gives "b" and no
    // empty string after it.
    QTest::newRow("sjis crlf") << (Sjis(jp) + "\r\nb\r\n") << QStringList{jp, "b"};
    QTest::newRow("bare cr") << QByteArray("a\rb\rc") << QStringList{"a", "b", "c"};
    QTest::newRow("bare lf, no last break") << QByteArray("a\nb") << QStringList{"a", "b"};
    // CR LF counts as one break, the lone LF after it ends an empty line, and the last CR ends
    // "b": three lines from four break characters.
    QTest::newRow("mixed") << QByteArray("a\r\n\nb\r") << QStringList{"a", "", "b"};
    // No bytes mean no lines at all, while the next row's single break means one empty line.
    QTest::newRow("empty") << QByteArray() << QStringList{};
    QTest::newRow("one break") << QByteArray("\r\n") << QStringList{""};
    QTest::newRow("utf8 bom") << (QByteArray("\xEF\xBB\xBF") + jp.toUtf8() + "\n")
                              << QStringList{jp};
    // Each array starts with U+FEFF in its own byte order, which is what the decoder has to tell
    // the two apart.
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    // Splits each UTF-16 unit by hand, so the result does not depend on the machine's byte order:
    // 東, U+6771, becomes 71 67 in `le` and 67 71 in `be`.
    for (QChar c : jp + "\r\nx") {
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    QTest::newRow("utf16 le bom") << le << QStringList{jp, "x"};
    QTest::newRow("utf16 be bom") << be << QStringList{jp, "x"};
}

void TstTextFile::decode() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    // Decoding and splitting are checked together, since the encoding has to be settled before any
    // break can be found: in UTF-16 a CR is two bytes.
    QCOMPARE(SplitLines(DecodeText(bytes)), lines);
}

void TstTextFile::cp932RoundTrip() {
    // Microsoft's table: 0x8160 is FULLWIDTH TILDE, 0x817C FULLWIDTH HYPHEN-MINUS.
    const QByteArray bytes("\x81\x60\x81\x7C\x92\xB9\x8A\x43\x89\x47\x8A\x43");
    // 海 is 8A 43 and 烏 is 89 47. Their second bytes are the ASCII codes of C and G, so a decoder
    // that loses the pairing shows up here as stray letters.
    const QString text = QStringLiteral("\uFF5E\uFF0D鳥海烏海");
    QCOMPARE(DecodeCp932(bytes), text);
    QCOMPARE(EncodeCp932(text), bytes);
    // NEC and IBM extensions of the code page.
    const QString ext = QStringLiteral("①髙﨑");
    // Compares text with text and so does not pin the bytes. CP932 has two codes for 髙 and for 﨑,
    // and either would pass here; cp932AsIconvReadsIt settles which one is written.
    QCOMPARE(DecodeCp932(EncodeCp932(ext)), ext);
}

// The decoder gives what a plain walk through iconv gives, bad bytes included.
void TstTextFile::cp932AsIconvReadsIt() {
#ifdef _WIN32
    QSKIP("glibc's iconv is the reference; cp932SameOnEverySystem checks its bytes here");
#else
    // The reference decoder. It lets iconv run as far as it can, puts one U+FFFD for a byte it
    // rejects, steps over just that byte and starts again, so the byte after a bad lead byte is
    // read afresh.
    auto viaIconv = [](const QByteArray& bytes) {
        iconv_t cd = iconv_open("UTF-16LE", "CP932");
        QString out;
        char* in = const_cast<char*>(bytes.constData());
        size_t inLeft = size_t(bytes.size());
        while (inLeft > 0) {
            char16_t buf[256];
            char* o = reinterpret_cast<char*>(buf);
            size_t oLeft = sizeof buf;
            const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
            // `sizeof buf - oLeft` is the number of bytes written in this pass, two to a UTF-16
            // unit: with 500 of 512 bytes left, 12 bytes or 6 units are appended.
            out.append(reinterpret_cast<const QChar*>(buf), qsizetype((sizeof buf - oLeft) / 2));
            // E2BIG only means that `buf` is full; iconv has already moved `in` on, and the next
            // pass continues with an empty buffer. The other errors are a bad sequence or one cut
            // off by the end: "a\x82" gives "a", then one U+FFFD for the lone lead byte.
            if (r == size_t(-1) && errno != E2BIG) {
                out.append(QChar(0xFFFD));
                ++in;
                --inLeft;
                // Puts the converter back in its initial state, so that nothing of the rejected
                // sequence affects the next byte.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
        iconv_close(cd);
        return out;
    };
    // All 65536 pairs run together as one stream of 131072 bytes. Where a byte is rejected or
    // stands alone the pairing shifts, so this also tests how the decoder finds its place again;
    // cp932WholeTableSameOnEverySystem takes the pairs one by one.
    QByteArray every;
    for (int lead = 0; lead < 256; ++lead)
        for (int trail = 0; trail < 256; ++trail)
            every.append(char(lead)).append(char(trail));
    QCOMPARE(DecodeCp932(every), viaIconv(every));
    QByteArray noise;
    // A fixed seed makes the noise the same in every run, so a failure can be repeated. The
    // multiplication wraps modulo 2^32, which is defined for unsigned values, and the top byte is
    // taken because the low bits of such a generator repeat after short periods.
    quint32 x = 12345;
    for (int i = 0; i < 100000; ++i) {
        x = x * 1103515245u + 12345u;
        noise.append(char(x >> 24));
    }
    QCOMPARE(DecodeCp932(noise), viaIconv(noise));
    // Two data files from the source tree, as real text beside the made-up bytes.
    // VARNELO_SOURCE_DIR must be defined by the build as a string literal, because it goes into
    // QStringLiteral.
    for (const char* f : {"/data/demo/server/kyoshin/pubdata/knet/sitedb/sitepub_knet_sj.csv",
                          "/data/demo/Trace100.dat"}) {
        const QByteArray bytes = ReadFileBytes(QStringLiteral(VARNELO_SOURCE_DIR) + f);
        QCOMPARE(DecodeCp932(bytes), viaIconv(bytes));
    }
    // A lead byte at the very end.
    QCOMPARE(DecodeCp932("a\x82"), viaIconv("a\x82"));

    // Encoding gives iconv's bytes for every character of the plane, or fails where it fails.
    iconv_t cd = iconv_open("CP932", "UTF-16LE");
    for (uint u = 1; u < 0x10000; ++u) {
        // U+D800 to U+DFFF are surrogates, halves of a pair and no characters by themselves.
        if (u >= 0xD800 && u < 0xE000)
            continue;
        // The unit is handed to iconv as it lies in memory and is declared UTF-16LE, so this
        // comparison presumes a little-endian machine.
        const char16_t c = char16_t(u);
        char* in = reinterpret_cast<char*>(const_cast<char16_t*>(&c));
        size_t inLeft = 2;
        char buf[8];
        char* o = buf;
        size_t oLeft = sizeof buf;
        // The same converter serves the whole loop; resetting it keeps a failed character from
        // influencing the next one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // One unit in and room for eight bytes out: a CP932 character takes one or two, so an
        // error here means that the character has no code, not that the buffer was short.
        const bool ok = iconv(cd, &in, &inLeft, &o, &oLeft) != size_t(-1);
        QByteArray got;
        bool failed = false;
        try {
            got = EncodeCp932(QString(QChar(c)));
        } catch (const EVarnelo&) {
            failed = true;
        }
        // Checks both directions: the encoder must not refuse what iconv writes, nor write what
        // iconv refuses. The label is the character in hex, as the loop index would not otherwise
        // show.
        QVERIFY2(failed == !ok, qPrintable(QString::number(u, 16)));
        if (ok)
            QCOMPARE(got, QByteArray(buf, qsizetype(sizeof buf - oLeft)));
    }
    iconv_close(cd);
#endif
}

// The characters where Windows' own code page 932 and glibc's differ: the program writes and
// reads glibc's bytes on every system. An empty `bytes` is a character that cannot be written.
void TstTextFile::cp932SameOnEverySystem_data() {
    // An int holds the code point, since the rows give it as a plain number; the slot narrows it
    // to one UTF-16 unit.
    QTest::addColumn<int>("character");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("cent") << 0x00A2 << QByteArray("\x81\x91");
    QTest::newRow("pound") << 0x00A3 << QByteArray("\x81\x92");
    QTest::newRow("yen") << 0x00A5 << QByteArray("\x5C");
    QTest::newRow("not") << 0x00AC << QByteArray("\x81\xCA");
    QTest::newRow("em dash") << 0x2014 << QByteArray("\x81\x5C");
    QTest::newRow("double vertical line") << 0x2016 << QByteArray("\x81\x61");
    QTest::newRow("overline") << 0x203E << QByteArray("\x7E");
    QTest::newRow("minus sign") << 0x2212 << QByteArray("\x81\x7C");
    // These mappings go one way. U+301C is written as 81 60, which cp932RoundTrip shows being read
    // back as U+FF5E; in the same way U+2212 becomes 81 7C and returns as U+FF0D.
    QTest::newRow("wave dash") << 0x301C << QByteArray("\x81\x60");
    QTest::newRow("U+0080") << 0x0080 << QByteArray();
    for (int u = 0xF8F0; u <= 0xF8F3; ++u)
        QTest::newRow(qPrintable(QStringLiteral("U+%1").arg(u, 4, 16))) << u << QByteArray();
}

void TstTextFile::cp932SameOnEverySystem() {
    QFETCH(int, character);
    QFETCH(QByteArray, bytes);
    const QString text = QChar(char16_t(character));
    QByteArray got;
    try {
        got = EncodeCp932(text);
    } catch (const EVarnelo&) {
        // A refusal becomes the empty array that the table uses for a character that cannot be
        // written, so one comparison serves both sorts of row.
        got.clear();
    }
    QCOMPARE(got, bytes);
}

// Every byte pair read and every character written, as glibc gives them on Linux
// (cp932AsIconvReadsIt checks these against glibc itself). The single bytes that only Windows
// reads (as U+0080 and U+F8F0 to U+F8F3) are no characters.
void TstTextFile::cp932WholeTableSameOnEverySystem() {
    // Each byte is decoded alone, with nothing after it that could be taken for its second half,
    // and must give exactly one U+FFFD.
    for (const char b : {'\x80', '\xA0', '\xFD', '\xFE', '\xFF'})
        QCOMPARE(DecodeCp932(QByteArray(1, b)), QString(QChar(0xFFFD)));
    // Digests stand in for the two full tables, so the check also runs where there is no iconv to
    // compare with.
    QCryptographicHash read(QCryptographicHash::Sha256), written(QCryptographicHash::Sha256);
    for (int pair = 0; pair < 0x10000; ++pair) {
        const char two[2] = {char(pair >> 8), char(pair & 0xFF)};
        const QString s = DecodeCp932(QByteArrayView(two, 2));
        // Hashes the raw UTF-16 memory, two bytes a unit: the pair 81 60 adds U+FF5E as 5E FF on a
        // little-endian machine, and the digest below holds for that order.
        read.addData(QByteArrayView(reinterpret_cast<const char*>(s.utf16()), 2 * s.size()));
        // A pair can decode to one character or to two. The separator keeps the results apart;
        // otherwise a character moving from one pair to its neighbour could leave the digest
        // unchanged.
        read.addData("|");
    }
    for (uint u = 1; u < 0x10000; ++u) {
        if (u >= 0xD800 && u < 0xE000)
            continue;
        try {
            written.addData(EncodeCp932(QString(QChar(char16_t(u)))));
        } catch (const EVarnelo&) {
            // A refused character leaves a mark in its place, so refusals are part of the digest
            // too.
            written.addData("!");
        }
        written.addData("|");
    }
    // A mismatch says only that some entry differs. On a system with iconv, cp932AsIconvReadsIt
    // names the first character whose encoding is off. After a deliberate change of the table both
    // digests have to be taken anew, with that test passing.
    QCOMPARE(read.result().toHex(),
             QByteArray("2b956aec6157e91ecdddaea59c3a095f7229d159efa496dc396e183a1159d17c"));
    QCOMPARE(written.result().toHex(),
             QByteArray("b79b8dd5afd9c56598647ec5b820f9cc4d0feb726e1ac93b13c89bc37ab2b1ff"));
}

void TstTextFile::unmappableCharacterFails() {
    try {
        // "ab" can be written, so the failure has to come from the third character, and the
        // message must name it by code point, in lower-case hex.
        EncodeCp932(QStringLiteral("ab\u00E9"));
        QFAIL("should fail");
    } catch (const EVarnelo& e) {
        QVERIFY2(e.Message().contains("U+00e9"), qPrintable(e.Message()));
    }
}

// The empty string in the middle must still get its break, hence two CR LF in a row. The listing
// includes hidden files because the writer's temporaries have names that begin with a dot.
void TstTextFile::writeEndsEveryLineWithCrLf() {
    TTestDir dir;
    WriteTextFile(dir.File("a.txt"), {"東京都", "", "x"});
    QCOMPARE(dir.Read("a.txt"), Sjis("東京都") + "\r\n\r\nx\r\n");
    QCOMPARE(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.txt"});
}

void TstTextFile::failedWriteKeepsOldFile_data() {
    QTest::addColumn<TFailingFileWriter::TStep>("step");
    QTest::newRow("write") << TFailingFileWriter::TStep::Write;
    QTest::newRow("rename") << TFailingFileWriter::TStep::Rename;
}

void TstTextFile::failedWriteKeepsOldFile() {
    QFETCH(TFailingFileWriter::TStep, step);
    TTestDir dir;
    // Holds CP932 bytes and CR LF, so that reading and rewriting the old text on the way, rather
    // than leaving it untouched, could be noticed.
    const QByteArray old("old table\r\n\x81\x60\r\n");
    dir.Write("Kansokuten.dat", old);
    bool failed = false;
    {
        // The writer is not passed to WriteTextFile: it acts by existing, so it must be alive
        // during the call, and the inner block limits it to that.
        TFailingFileWriter disk(step);
        try {
            WriteTextFile(dir.File("Kansokuten.dat"), {"new"});
        } catch (const EVarnelo& e) {
            // `failed` becomes true only if the save threw and the message starts with the name
            // the caller gave; a message about the temporary's name would not pass.
            failed = e.Message().startsWith(QStringLiteral("ファイル \"%1\" を作成できません。")
                                                .arg(dir.File("Kansokuten.dat")));
        }
        // Shows that the chosen step was really reached and failed once, so the exception did not
        // come from somewhere earlier and the save did not try again.
        QCOMPARE(disk.Failures, 1);
    }
    QVERIFY(failed);
    QCOMPARE(dir.Read("Kansokuten.dat"), old);
    // No temporary file is left behind.
    QCOMPARE(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Kansokuten.dat"});
}

void TstTextFile::missingFileFails() {
    TTestDir dir;
    QVERIFY_THROWS_EXCEPTION(EVarnelo, ReadTextFile(dir.File("none.txt")));
}

void TstTextFile::writeFollowsLinks_data() {
    QTest::addColumn<QString>("link");   // the name written to
    QTest::addColumn<QString>("target"); // what it names in the end, relative to the folder
    QTest::addColumn<bool>("exists");
    QTest::newRow("link to a file") << "t.dat"
                                    << "real/t.dat" << true;
    QTest::newRow("link to a link to a file") << "u.dat"
                                              << "real/t.dat" << true;
    QTest::newRow("dangling link: the file it names is made") << "d.dat"
                                                              << "real/new.dat" << false;
}

void TstTextFile::writeFollowsLinks() {
    QFETCH(QString, link);
    QFETCH(QString, target);
    QFETCH(bool, exists);
    TTestDir dir;
    // The folder must exist even for the dangling link: a save may create the missing file, but
    // the row does not ask it to create folders.
    QVERIFY(QDir(dir.Path()).mkdir("real"));
    dir.Write("real/t.dat", "old\r\n");
    // Relative targets are resolved from the folder the link lies in, not from the working
    // directory. Writing to u.dat therefore goes by t.dat to real/t.dat.
    VERIFY_SYMLINK("real/t.dat", dir.File("t.dat"));
    VERIFY_SYMLINK("t.dat", dir.File("u.dat"));
    VERIFY_SYMLINK("real/new.dat", dir.File("d.dat"));
    // Makes sure of the starting point: without this, a row meant to test a dangling link could
    // quietly test an existing file.
    QCOMPARE(dir.Exists(target), exists);
    WriteTextFile(dir.File(link), {"new"});
    QCOMPARE(dir.Read(target), QByteArray("new\r\n"));
    // The links stay links, and nothing is left beside the file.
    for (const char* l : {"t.dat", "u.dat", "d.dat"})
        QVERIFY2(QFileInfo(dir.File(l)).isSymLink(), l);
    if (!exists)
        QCOMPARE(dir.Read("real/t.dat"), QByteArray("old\r\n"));
    // Besides the target, the folder must hold nothing new. entryList sorts by name, so new.dat
    // comes before t.dat.
    QCOMPARE(QDir(dir.File("real")).entryList(QDir::Files | QDir::Hidden),
             exists ? QStringList("t.dat") : QStringList({"new.dat", "t.dat"}));
}

void TstTextFile::writeRefusesWhatIsNoFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
#ifndef _WIN32
    QTest::newRow("pipe") << "fifo"
                          << "パイプ (FIFO)で、通常のファイルではありません。";
    QTest::newRow("link to a pipe") << "link-fifo"
                                    << "パイプ (FIFO)で、通常のファイルではありません。";
    // A link in the folder, so that a faulty write would replace the link, not the device.
    QTest::newRow("link to /dev/null") << "link-null"
                                       << "キャラクタデバイスで、通常のファイルではありません。";
    QTest::newRow("socket") << "socket"
                            << "ソケットで、通常のファイルではありません。";
    // What a process substitution hands over: the reading end of a pipe of this process.
    QTest::newRow("/dev/fd of a pipe") << "devfd"
                                       << "パイプ (FIFO)で、通常のファイルではありません。";
#endif
    QTest::newRow("folder") << "folder"
                            << "フォルダで、通常のファイルではありません。";
    // The system supplies the wording for a loop, so the expected text is asked for at run time
    // instead of being spelled out.
    QTest::newRow("link loop") << "loop"
                               << Platform::ErrorText(
                                      Platform::ErrorOf(Platform::TErrorKind::Loop));
}

void TstTextFile::writeRefusesWhatIsNoFile() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TTestDir dir;
    QString path = dir.File("x.json");
#ifndef _WIN32
    const QByteArray native = QFile::encodeName(path);
    // -1 marks what a row did not open, and the cleanup further down closes only the rest.
    int fds[2] = {-1, -1};
    int sock = -1;
    if (kind == "fifo" || kind == "link-fifo") {
        QVERIFY(MakeFifo(dir.File("p")));
        // Both rows make the link, but "fifo" then writes straight to the pipe `p`, while
        // "link-fifo" writes to x.json and has to be refused for what the link leads to.
        QVERIFY(QFile::link(kind == "fifo" ? dir.File("p") : "p", path));
        if (kind == "fifo")
            path = dir.File("p");
    } else if (kind == "link-null") {
        QVERIFY(QFile::link("/dev/null", path));
    } else if (kind == "socket") {
        sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // sun_path is a short fixed array. Requiring strictly less leaves room for the terminating
        // zero, which the zeroed `addr` already holds, and makes a long temporary path fail here,
        // not get cut.
        QVERIFY(size_t(native.size()) < sizeof addr.sun_path);
        std::memcpy(addr.sun_path, native.constData(), size_t(native.size()));
        // Binding is what creates the socket's entry in the folder.
        QCOMPARE(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    } else if (kind == "devfd") {
        QCOMPARE(::pipe(fds), 0);
        // The name exists only while fds[0] is open, so the pipe must stay open until the write
        // and the status check are done.
        path = QStringLiteral("/dev/fd/%1").arg(fds[0]);
    } else
#endif
        if (kind == "folder") {
        // On Windows the chain above is compiled out and begins with this test; elsewhere it
        // continues the last `else`.
        QVERIFY(QDir(dir.Path()).mkdir("x.json"));
    } else {
        // x.json and y.json name each other, so following them never ends at a file.
        VERIFY_SYMLINK("y.json", path);
        VERIFY_SYMLINK("x.json", dir.File("y.json"));
    }
    // QDir::System is needed to list pipes, sockets and links that lead nowhere; without it the
    // comparison after the write would pass over the very entries under test.
    const QStringList before =
        QDir(dir.Path())
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    QString message;
    try {
        WriteTextFile(path, {"[]"});
    } catch (const EVarnelo& e) {
        message = e.Message();
    }
    Platform::TFileStatus st;
    // Looks at the name itself and does not follow it, as the looped link must count as present.
    // It has to happen before the descriptors are closed, because /dev/fd/N disappears with its
    // descriptor.
    const bool stillThere = Platform::StatusAt(path, false, st);
#ifndef _WIN32
    // Cleanup comes before the checks, since a failed check returns from the slot at once and
    // would leave the descriptors open.
    if (fds[0] >= 0) {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    if (sock >= 0)
        ::close(sock);
#endif
    QVERIFY2(message.startsWith(
                 QStringLiteral("ファイル \"%1\" を作成できません。%2").arg(path, reason)),
             qPrintable(message));
    QVERIFY(stillThere);
    QCOMPARE(QDir(dir.Path())
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             before);
    // The name must still be the link: a save that renamed a temporary over it would have left an
    // ordinary file.
    if (kind == "link-null")
        QCOMPARE(QFileInfo(path).symLinkTarget(), QStringLiteral("/dev/null"));
    if (kind == "fifo" || kind == "link-fifo")
        QVERIFY(st.Kind == Platform::TKind::Pipe || QFileInfo(path).isSymLink());
}

void TstTextFile::writeKeepsWhatTheUserSet_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("umask");
    QTest::addColumn<int>("mode"); // of the file afterwards; -1 when it is refused
#ifdef _WIN32
    // Windows has no modes: a new file gets its folder's rights, and the attributes stay.
    QTest::newRow("new file") << "new" << 0 << 0;
    QTest::newRow("read-only file refused") << "read-only" << 0 << -1;
    QTest::newRow("hidden file stays hidden") << "hidden" << 0 << 0;
#else
    // A new file gets 0666 less the bits of the umask: 022 leaves 0644, 077 leaves 0600 and 002
    // leaves 0664.
    QTest::newRow("new file, umask 022") << "new" << 022 << 0644;
    QTest::newRow("new file, umask 077") << "new" << 077 << 0600;
    QTest::newRow("new file, umask 002") << "new" << 002 << 0664;
    // The kind is itself the mode to set, read as octal by the slot. The umask of 077 would turn
    // 0640 into 0600 if it were applied to an existing file, so this row shows that it is not.
    QTest::newRow("mode kept") << "0640" << 077 << 0640;
    // This row runs for root as well, whom the system would let write: the refusal has to come
    // from looking at the mode, not from a failed open.
    QTest::newRow("read-only file refused") << "0444" << 022 << -1;
    // Giving a file to another owner takes root.
    if (Platform::IsSuperuser())
        QTest::newRow("owner kept") << "owner" << 022 << 0644;
#endif
    QTest::newRow("second name kept") << "hard link" << 022 << 0644;
    QTest::newRow("long name") << "long" << 022 << 0644;
}

// A save treats the file as a careful editor does: the mode, the links and the owner that the
// user gave it stay (on Windows its attributes), a new file follows the umask, and a read-only
// file is not written.
void TstTextFile::writeKeepsWhatTheUserSet() {
    QFETCH(QString, kind);
    QFETCH(int, umask);
    QFETCH(int, mode);
    TTestDir dir;
    // 250 characters fit the usual limit of 255 bytes for a name, but not with additions: a dot in
    // front and a suffix like ".varnelo-tmp-aB3xZ9" would make 270. The temporary must therefore
    // be named without the full name.
    const QString name = kind == "long" ? QString(250, u'n') : QStringLiteral("t.dat");
    const QString path = dir.File(name);
    // For "new" and "long" the file must not exist yet, since the umask is to decide its mode.
    if (kind != "new" && kind != "long")
        dir.Write(name, "old\r\n");
    if (kind == "hard link")
        QVERIFY(MakeHardLink(path, dir.File("second.dat")));
#ifdef _WIN32
    Q_UNUSED(umask);
    const std::wstring native = QDir::toNativeSeparators(path).toStdWString();
    if (kind == "read-only")
        QVERIFY(SetFileAttributesW(native.c_str(), FILE_ATTRIBUTE_READONLY));
    if (kind == "hidden")
        QVERIFY(SetFileAttributesW(native.c_str(), FILE_ATTRIBUTE_HIDDEN));
    // Taken before the write, as the reference for the read-only row.
    const DWORD attributes = GetFileAttributesW(native.c_str());
#else
    const QByteArray native = QFile::encodeName(path);
    // A kind such as "0640" is applied as an octal mode. The other existing files are set to 0644
    // explicitly, so the expected mode does not depend on the umask the test program was started
    // with.
    if (kind.startsWith('0'))
        ::chmod(native.constData(), mode_t(kind.toInt(nullptr, 8)));
    else if (kind != "new" && kind != "long")
        ::chmod(native.constData(), 0644);
    // Owner and group get different numbers, so that mixing them up would be noticed.
    if (kind == "owner")
        QCOMPARE(::chown(native.constData(), 4321, 4322), 0);
    // Set only after the files are prepared and restored straight after the write, before any
    // check can return, as it holds for the whole process. The `::` is needed because the local
    // variable `umask` hides the function.
    const mode_t oldMask = ::umask(mode_t(umask));
#endif
    QString why;
    try {
        WriteTextFile(path, {"new"});
    } catch (const EVarnelo& e) {
        why = e.Message();
    }
#ifndef _WIN32
    ::umask(oldMask);
#endif
    Platform::TFileStatus st;
    QVERIFY(Platform::StatusAt(path, true, st));
    if (mode < 0) {
        // Compares the whole message: it promises that nothing was written, and the lines below
        // hold the program to that.
        QCOMPARE(why, QStringLiteral("ファイル \"%1\" を作成できません。読み取り専用です。"
                                     "何も書き込んでいません。")
                          .arg(path));
        QCOMPARE(dir.Read(name), QByteArray("old\r\n"));
#ifdef _WIN32
        QCOMPARE(GetFileAttributesW(native.c_str()), attributes);
#else
        // 07777 keeps the permission, set-id and sticky bits and drops the file type, so 0100444
        // compares as 0444.
        QCOMPARE(int(st.Mode & 07777), kind.toInt(nullptr, 8));
#endif
        return;
    }
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(dir.Read(name), QByteArray("new\r\n"));
#ifdef _WIN32
    // Only the hidden bit is compared, because a write may change others, such as the archive
    // attribute.
    if (kind == "hidden")
        QCOMPARE(GetFileAttributesW(native.c_str()) & FILE_ATTRIBUTE_HIDDEN,
                 DWORD(FILE_ATTRIBUTE_HIDDEN));
#else
    QCOMPARE(int(st.Mode & 07777), mode);
    if (kind == "owner") {
        QCOMPARE(int(st.Owner), 4321);
        QCOMPARE(int(st.Group), 4322);
    }
#endif
    // Two links and the new text under both names show that the existing file was written in
    // place. Renaming a temporary over t.dat would cut the tie: one link left, and the old bytes
    // in second.dat.
    if (kind == "hard link") {
        QCOMPARE(int(st.Links), 2);
        QCOMPARE(dir.Read("second.dat"), QByteArray("new\r\n"));
    }
    const QStringList left =
        kind == "hard link" ? QStringList{"second.dat", "t.dat"} : QStringList{name};
    QCOMPARE(QDir(dir.Path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             left);
}

// A save while another program has the file open for reading. Linux replaces the name: the
// reader keeps the old bytes and the file has the new. Windows refuses to replace a file that
// is open without leave to delete it (as an editor keeps it): the save fails, saying so, and
// the old file stays whole.
void TstTextFile::fileHeldOpenByAnotherProgram() {
    TTestDir dir;
    dir.Write("Kansokuten.dat", "old\r\n");
    const QString path = dir.File("Kansokuten.dat");
#ifdef _WIN32
    // Sharing for reading alone denies others both deleting and writing, so neither replacing the
    // file nor writing it in place can succeed while this handle is open.
    const HANDLE reader =
        CreateFileW(QDir::toNativeSeparators(path).toStdWString().c_str(), GENERIC_READ,
                    FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    QVERIFY(reader != INVALID_HANDLE_VALUE);
#else
    QFile reader(path);
    QVERIFY(reader.open(QIODevice::ReadOnly));
#endif
    QString why;
    try {
        WriteTextFile(path, {"new"});
    } catch (const EVarnelo& e) {
        why = e.Message();
    }
#ifdef _WIN32
    char buf[16] = {};
    DWORD n = 0;
    // The first read through this handle comes after the save attempt, so it shows what a program
    // that already had the file open would get.
    QVERIFY(ReadFile(reader, buf, sizeof buf, &n, nullptr));
    CloseHandle(reader);
    QCOMPARE(QByteArray(buf, int(n)), QByteArray("old\r\n"));
    QVERIFY2(why.startsWith(QStringLiteral("ファイル \"%1\" を作成できません。").arg(path)),
             qPrintable(why));
    QCOMPARE(dir.Read("Kansokuten.dat"), QByteArray("old\r\n"));
#else
    // Nothing was read before the save. The open descriptor still refers to the replaced file,
    // which lives on without a name until it is closed.
    QCOMPARE(reader.readAll(), QByteArray("old\r\n"));
    QVERIFY2(why.isEmpty(), qPrintable(why));
    QCOMPARE(dir.Read("Kansokuten.dat"), QByteArray("new\r\n"));
#endif
    QCOMPARE(QDir(dir.Path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{"Kansokuten.dat"});
}

void TstTextFile::writeRefusesOwnNames_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("link"); // a link by this name to `name`, written through
    QTest::newRow("folder lock") << ".varnelo.lock"
                                 << "";
    QTest::newRow("lock of a file") << ".out.json.varnelo-lock"
                                    << "";
    QTest::newRow("temporary") << ".out.json.varnelo-tmp-aB3xZ9"
                               << "";
    // The typed name is harmless; only what the link leads to is reserved. The test of the name
    // therefore has to cover the end of the link as well.
    QTest::newRow("link to the folder lock") << ".varnelo.lock"
                                             << "out.json";
}

void TstTextFile::writeRefusesOwnNames() {
    QFETCH(QString, name);
    QFETCH(QString, link);
    TTestDir dir;
    dir.Write(name, "4242\nvarnelo\nhost\n");
    if (!link.isEmpty())
        VERIFY_SYMLINK(name, dir.File(link));
    // The refusal must name the path as the caller gave it, even where the reserved name is the
    // link's target.
    const QString path = dir.File(link.isEmpty() ? name : link);
    QString why;
    try {
        WriteTextFile(path, {"[]"});
    } catch (const EVarnelo& e) {
        why = e.Message();
    }
    QCOMPARE(why, QStringLiteral("ファイル \"%1\" を作成できません。この名前は Varnelo が"
                                 "一時ファイルとロックに使うものです。何も書き込んでいません。")
                      .arg(path));
    QCOMPARE(dir.Read(name), QByteArray("4242\nvarnelo\nhost\n"));
}

// `kind` tells the slot how to stage the entry. One temporary name appears with both outcomes, so
// the name alone does not decide: whether a run holds a lock on it, its age when empty, its type
// and its other links count too.
void TstTextFile::leftTemporariesAreRemoved_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("removed");
    // What a write or an export killed half-way leaves.
    QTest::newRow("temporary") << ".Kansokuten.dat.varnelo-tmp-aB3xZ9"
                               << "file" << true;
    QTest::newRow("temporary of a long name") << ".varnelo-tmp-TdaWyH"
                                              << "file" << true;
    QTest::newRow("empty temporary of two minutes ago") << ".Kansokuten.dat.varnelo-tmp-aB3xZ9"
                                                        << "old empty" << true;
    QTest::newRow("lock of an export") << ".out.json.varnelo-lock"
                                       << "lock" << true;
    QTest::newRow("lock of an earlier version") << ".out.json.varnelo-lock"
                                                << "old lock" << true;
    // In use by a run, or maybe: made a moment ago and not yet locked by its run.
    QTest::newRow("temporary being written") << ".Kansokuten.dat.varnelo-tmp-aB3xZ9"
                                             << "held" << false;
    QTest::newRow("empty temporary made a moment ago") << ".Kansokuten.dat.varnelo-tmp-aB3xZ9"
                                                       << "young" << false;
    QTest::newRow("lock held") << ".out.json.varnelo-lock"
                               << "held lock" << false;
    // The user's own files, whatever they look like.
    QTest::newRow("hidden backup") << ".Kansokuten.dat.backup"
                                   << "file" << false;
    QTest::newRow("dated copy") << ".Kansokuten.dat.202412"
                                << "file" << false;
    QTest::newRow("read-only copy") << ".Kyoshin.ini.orig01"
                                    << "read-only" << false;
    QTest::newRow("earlier version's temporary name") << ".Kansokuten.dat.aB3xZ9"
                                                      << "file" << false;
    QTest::newRow("not hidden") << "Kansokuten.dat.varnelo-tmp-aB3xZ9"
                                << "file" << false;
    QTest::newRow("notes by a lock's name") << ".out.json.varnelo-lock"
                                            << "notes" << false;
    QTest::newRow("link") << ".a.varnelo-tmp-aB3xZ9"
                          << "link" << false;
    QTest::newRow("file with another link") << ".a.varnelo-tmp-aB3xZ9"
                                            << "hard link" << false;
    QTest::newRow("folder") << ".a.varnelo-tmp-aB3xZ9"
                            << "folder" << false;
}

void TstTextFile::leftTemporariesAreRemoved() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    TTestDir dir;
    // Serves as the target of the link and hard link rows and as a bystander in the others; its
    // text must survive in all of them.
    dir.Write("notes.txt", "mine\n");
    const QString path = dir.File(name);
    if (kind == "link") {
        VERIFY_SYMLINK("notes.txt", path);
    } else if (kind == "hard link") {
        QVERIFY(MakeHardLink(dir.File("notes.txt"), path));
    } else if (kind == "folder") {
        QVERIFY(QDir(dir.Path()).mkdir(name));
    } else if (kind.endsWith("lock")) {
        // Takes "lock", "old lock" and "held lock". The old one has a different program name in
        // its second line and must still be recognised as a lock file.
        dir.Write(name,
                  kind == "old lock" ? QByteArray("4242\nvarnelo-cli\nhost\n") : LockFileText());
    } else {
        // "notes" puts a person's text under a lock's name, so the content has to be looked at
        // before such a file goes. "young" and "old empty" are both empty and differ only in their
        // time.
        dir.Write(name, kind == "notes"                          ? "call Sato about the lock\n"
                        : kind == "young" || kind == "old empty" ? ""
                                                                 : "x");
    }
    // An empty one left a while ago goes too.
    if (kind == "old empty") {
        // The file has to be open for its time to be set. 120 seconds back makes it old enough not
        // to belong to a run that has just created it and not locked it yet.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite) &&
                file.setFileTime(QDateTime::currentDateTime().addSecs(-120),
                                 QFileDevice::FileModificationTime));
    }
    if (kind == "read-only")
        QVERIFY(QFile::setPermissions(dir.File(name), QFileDevice::ReadOwner));
    // Opened in each row but locked only where the kind starts with "held", so it is the lock, not
    // the mere open file, that must protect an entry.
    Platform::TFile other = Platform::OpenFile(path, Platform::TAccess::Read, false);
    if (kind.startsWith("held"))
        QVERIFY(Platform::Lock(other, false));
    const int count = RemoveLeftOwnFiles(dir.Path());
    // Must come after the sweep, as closing the file gives up the lock that the held rows depend
    // on.
    other.Close();
    Platform::TFileStatus st;
    QCOMPARE(!Platform::StatusAt(path, false, st), removed);
    // The count covers what was actually removed; entries that were looked at and kept do not add
    // to it.
    QCOMPARE(count, removed ? 1 : 0);
    QCOMPARE(dir.Read("notes.txt"), QByteArray("mine\n"));
}

void TstTextFile::killedWriteInPlaceIsPutBack_data() {
    QTest::addColumn<QString>("after"); // what finds the half-written file
    QTest::addColumn<QString>("keep");  // what is done to its old bytes first
    QTest::newRow("the next start") << "start"
                                    << "";
    QTest::newRow("the next write") << "write"
                                    << "";
    QTest::newRow("old bytes cut short: left alone") << "start"
                                                     << "cut";
    QTest::newRow("old bytes changed: left alone") << "start"
                                                   << "flip";
    // Killed after the write had ended, before the old bytes went: the file stays as written.
    QTest::newRow("the write had ended") << "start"
                                         << "ended";
}

void TstTextFile::killedWriteInPlaceIsPutBack() {
    QFETCH(QString, after);
    QFETCH(QString, keep);
    TTestDir dir;
    // The lengths differ on purpose: 200 lines of 11 bytes make 2200, 100 lines of 19 make 1900.
    // Putting the old bytes back therefore has to restore the length too.
    const QByteArray old = QByteArray("old table\r\n").repeated(200);
    const QByteArray now = QByteArray("new table, longer\r\n").repeated(100);
    dir.Write("t.dat", old);
    // A second name: the write is in place.
    QVERIFY(MakeHardLink(dir.File("t.dat"), dir.File("second.dat")));
    try {
        // An exception of its own type plays the kill. It has to pass through WriteFileAtomic
        // without any tidying up there, as a killed process would get no chance to do any.
        const TDyingFileWriter dying(now.size());
        WriteFileAtomic(dir.File("t.dat"), now);
        QFAIL("the write was not killed");
    } catch (const TDyingFileWriter::TKilled&) {
    }
    const QByteArray half = dir.Read("t.dat");
    // Proves that the kill fell in the middle: the file is neither the old nor the new text, and
    // only the kept copy can help.
    QVERIFY(half != old && half != now);
    const QString kept = ".t.dat.varnelo-old";
    QVERIFY(dir.Exists(kept));
    // The name of the copy must be a reserved one, so that a save by the user is refused it.
    QVERIFY(IsOwnName(kept));
    // Completes the new text by hand while the copy still lies there, which is the state between
    // the end of a write and the removal of the copy. Truncating keeps it the same file, so
    // second.dat follows.
    if (keep == "ended") {
        QFile file(dir.File("t.dat"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                file.write(now) == now.size());
    }
    // "cut" drops the last byte of the copy. "flip" changes letters but not the length, so a check
    // of the size alone would not find it and the content has to be verified.
    if (keep == "cut")
        dir.Write(kept, dir.Read(kept).chopped(1));
    else if (keep == "flip")
        dir.Write(kept, dir.Read(kept).replace("old table", "odd table"));
    const bool whole = keep.isEmpty();
    if (keep == "ended") {
        // The list holds the files that were put back. Here it is empty, yet the copy goes, since
        // the finished new text needs nothing from it.
        QCOMPARE(PutBackOldBytes(dir.Path()), QStringList());
        QCOMPARE(dir.Read("t.dat"), now);
        QVERIFY(!dir.Exists(kept));
    } else if (after == "start") {
        // With a sound copy the old bytes return and the copy is removed. With a damaged one the
        // file stays half-written, is not reported, and the copy is kept.
        QCOMPARE(PutBackOldBytes(dir.Path()),
                 whole ? QStringList{dir.File("t.dat")} : QStringList());
        QCOMPARE(dir.Read("t.dat"), whole ? old : half);
        QCOMPARE(dir.Exists(kept), !whole);
    } else {
        // The next write first puts the old bytes back, then writes in place with its own.
        WriteFileAtomic(dir.File("t.dat"), "third\r\n");
        QCOMPARE(dir.Read("t.dat"), QByteArray("third\r\n"));
        QVERIFY(!dir.Exists(kept));
    }
    // The second name is the same file throughout.
    QCOMPARE(dir.Read("second.dat"), dir.Read("t.dat"));
}

void TstTextFile::linksOfOthersInSharedFolders_data() {
    QTest::addColumn<bool>("sticky");
    QTest::addColumn<int>("linkOwner"); // -1 this user
    QTest::addColumn<bool>("dangling");
    QTest::addColumn<bool>("followed");
    // Refusal takes both conditions: a sticky folder and a link of somebody else. The last two
    // rows each drop one of them and expect the link to be followed.
    QTest::newRow("another user's link in a shared folder") << true << 4321 << false << false;
    QTest::newRow("another user's dangling link in a shared folder")
        << true << 4321 << true << false;
    QTest::newRow("this user's link in a shared folder") << true << -1 << false << true;
    QTest::newRow("another user's link in a folder of this user") << false << 4321 << false << true;
}

void TstTextFile::linksOfOthersInSharedFolders() {
    QFETCH(bool, sticky);
    QFETCH(int, linkOwner);
    QFETCH(bool, dangling);
    QFETCH(bool, followed);
#ifdef _WIN32
    Q_UNUSED(sticky);
    Q_UNUSED(linkOwner);
    Q_UNUSED(dangling);
    Q_UNUSED(followed);
    QSKIP("Windows has no sticky folders, and its links keep no owner of their own");
#else
    // Only root can give the link to another user, so without it only the row with this user's own
    // link runs.
    if (linkOwner >= 0 && !Platform::IsSuperuser())
        QSKIP("a link of another user takes root to make");
    TTestDir mine, shared;
    mine.Write("secret", "mine alone\n");
    QVERIFY(QFile::setPermissions(mine.File("secret"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    // 01777 is the mode of /tmp: anybody may create entries, and the sticky bit stops users from
    // removing each other's.
    if (sticky)
        QCOMPARE(::chmod(QFile::encodeName(shared.Path()).constData(), 01777), 0);
    const QString link = shared.File("list.txt");
    const QString target = mine.File(dangling ? "made" : "secret");
    QVERIFY(QFile::link(target, link));
    // lchown changes the owner of the link itself; chown would follow it and hand over the target
    // instead.
    if (linkOwner >= 0)
        QCOMPARE(::lchown(QFile::encodeName(link).constData(), uid_t(linkOwner), gid_t(linkOwner)),
                 0);
    QString message;
    try {
        WriteFileAtomic(link, "the list\n");
    } catch (const EVarnelo& e) {
        message = e.Message();
    }
    // Both followed rows point at "secret", so its new content shows that the write went through
    // the link.
    if (followed) {
        QCOMPARE(message, QString());
        QCOMPARE(mine.Read("secret"), QByteArray("the list\n"));
        return;
    }
    QCOMPARE(message, QStringLiteral("ファイル \"%1\" を作成できません。\"%1\" は、誰でも書き込める"
                                     "フォルダ %2 に別のユーザーが作ったリンクです。Varnelo は"
                                     "このリンクをたどらず、何も書き込んでいません。")
                          .arg(link, shared.Path()));
    QCOMPARE(mine.Read("secret"), QByteArray("mine alone\n"));
    // In the dangling row a followed link would have created this file in the user's own folder.
    QVERIFY(!mine.Exists("made"));
#endif
}

// Starts the tests without an application object, so nothing here may depend on an event loop. The
// include after it brings in the meta-object code, which a Q_OBJECT class defined in a .cpp file
// needs.
QTEST_APPLESS_MAIN(TstTextFile)
#include "tst_textfile.moc"
