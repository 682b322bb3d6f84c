/*
 * Turns UTF-8 output into UTF-16 for a Windows console. ConsoleDevice tests the stream and
 * supplies the console writer; TUtf16Device decodes each write and passes the characters on.
 */
#include "app/ConsoleOutput.h"

#include <algorithm>
#include <utility>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

TUtf16Device::TUtf16Device(TWrite write) : m_write(std::move(write)) {
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 TUtf16Device::readData(char*, qint64) {
    return -1;
}

qint64 TUtf16Device::writeData(const char* data, qint64 size) {
    // The decoder keeps an unfinished character between calls: E3 81 yields no text, and a
    // following 82 completes "あ". The held bytes still count as written.
    const QString text = m_decoder.decode(QByteArrayView(data, size));
    if (!text.isEmpty() && !m_write(reinterpret_cast<const char16_t*>(text.utf16()), text.size()))
        return -1;
    return size;
}

std::unique_ptr<QIODevice> ConsoleDevice(FILE* stream) {
#ifdef _WIN32
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    // GetConsoleMode fails for a file or a pipe, which is how redirected output is recognised.
    if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode))
        return nullptr;
    // Text already buffered in the stream must come out before anything written straight to the
    // console.
    std::fflush(stream);
    return std::make_unique<TUtf16Device>([handle](const char16_t* text, qsizetype size) {
        while (size > 0) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<qsizetype>(size, 8192));
            if (!WriteConsoleW(handle, text, chunk, &written, nullptr) || written == 0)
                return false;
            // Advances by what was really written, which may be less than the chunk; 20000 units
            // go out as 8192, 8192 and 3616 at best.
            text += written;
            size -= written;
        }
        return true;
    });
#else
    Q_UNUSED(stream);
    return nullptr;
#endif
}
