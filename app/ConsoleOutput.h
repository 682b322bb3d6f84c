#pragma once

#include <QIODevice>
#include <QStringDecoder>

#include <cstdio>
#include <functional>
#include <memory>

// What the command line writes reaches the operator readable: to a file or a pipe as UTF-8
// bytes, and to a Windows console as characters (WriteConsoleW), which the console shows
// whatever its code page; through the code page Japanese would turn into question marks.

// A device that takes UTF-8 bytes and hands their characters to `write`, also when a
// character's bytes come in two writes.
class TUtf16Device : public QIODevice {
public:
    using TWrite = std::function<bool(const char16_t* text, qsizetype size)>;
    explicit TUtf16Device(TWrite write);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    TWrite m_write;
    QStringDecoder m_decoder{QStringConverter::Utf8};
};

// The device for `stream` (stdout or stderr) when it is a Windows console, else null: the
// stream's own bytes are then what the operator reads.
std::unique_ptr<QIODevice> ConsoleDevice(FILE* stream);
