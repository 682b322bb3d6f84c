#pragma once

// A cpp-httplib server on a free port of 127.0.0.1, in its own thread: add the routes to
// Server, then Start().

#include <QString>

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <thread>

class TWebServer {
public:
    httplib::Server Server;

    void Start() {
        m_port = Server.bind_to_any_port("127.0.0.1");
        if (m_port <= 0)
            throw std::runtime_error("cannot bind the test server");
        m_thread = std::thread([this] { Server.listen_after_bind(); });
        while (!Server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Waits for the server's thread; a class that adds state its handlers use stops first,
    // in its own destructor.
    void Stop() {
        Server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    ~TWebServer() { Stop(); }
    QString Url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(QString::number(m_port), path);
    }

private:
    int m_port = 0;
    std::thread m_thread;
};
