#pragma once

#include "testsupport.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A small HTTP server of the test's own on 127.0.0.1: it answers every request
// with the answer set last, and counts the requests it got.
class LocalHttpServer : public QObject
{
public:
    // Only one way of answering is taken, checked in this order: silent sends nothing, a non-empty
    // raw goes out as it is, else status and body make a response.
    struct Answer
    {
        int status = 200;
        QByteArray body;
        // Sent instead of a response (and the connection closed).
        QByteArray raw;
        // Takes the request and never answers.
        bool silent = false;
        // Sends the body without a length, to the end of the connection.
        bool withoutLength = false;

        static Answer of(int status, const QByteArray& body)
        {
            Answer a;
            a.status = status;
            a.body = body;
            return a;
        }
        static Answer bytes(const QByteArray& raw)
        {
            Answer a;
            a.raw = raw;
            return a;
        }
        static Answer silence()
        {
            Answer a;
            a.silent = true;
            return a;
        }
        static Answer unsized(const QByteArray& body)
        {
            Answer a = of(200, body);
            a.withoutLength = true;
            return a;
        }
    };

    explicit LocalHttpServer(QObject* parent = nullptr) : QObject(parent)
    {
        // Port 0 lets the system pick a free port; url reads it back through serverPort.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // The loop drains every waiting connection, since one newConnection signal can stand
            // for several.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                m_sockets << socket;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRead(socket); });
            }
        });
    }

    void setAnswer(const Answer& answer) { m_answer = answer; }
    // A version file whose "Version" element holds the text.
    static QByteArray versionFile(const QByteArray& version)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Orvik>\r\n  <Version>" + version +
               "</Version>\r\n</Orvik>\r\n";
    }

    QUrl url(const QString& path = u"/orvik/download/versionorvik.xml"_s) const
    {
        QUrl u;
        u.setScheme(u"http"_s);
        u.setHost(u"127.0.0.1"_s);
        u.setPort(m_server.serverPort());
        u.setPath(path);
        return u;
    }
    // An address on 127.0.0.1 where nobody listens.
    static QUrl unreachableUrl()
    {
        // The probe takes a free port and closes it again, so the address names a port with no
        // listener behind it.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        QUrl u;
        u.setScheme(u"http"_s);
        u.setHost(u"127.0.0.1"_s);
        u.setPort(port);
        u.setPath(u"/orvik/download/versionorvik.xml"_s);
        return u;
    }

    // One path is recorded per request head received, silent answers included.
    int requests() const { return m_paths.size(); }
    const QList<QByteArray>& paths() const { return m_paths; }

private:
    void onRead(QTcpSocket* socket)
    {
        // Bytes are kept per socket until the blank line that ends the head, so a head split over
        // several reads counts once; anything after the head, such as a request body, is dropped
        // with the clear.
        QByteArray& pending = m_pending[socket];
        pending += socket->readAll();
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // From "GET /orvik/download/versionorvik.xml HTTP/1.1" the second word is the path; a line
        // without a space records an empty path.
        const QList<QByteArray> requestLine = pending.left(pending.indexOf("\r\n")).split(' ');
        m_paths << (requestLine.size() > 1 ? requestLine.at(1) : QByteArray());
        pending.clear();
        if (m_answer.silent)
            return;
        if (!m_answer.raw.isEmpty()) {
            socket->write(m_answer.raw);
        } else {
            // The reason phrase is always "Status"; with Connection: close and the disconnect
            // below, each connection carries one request.
            QByteArray head = "HTTP/1.1 " + QByteArray::number(m_answer.status) + " Status\r\n";
            head += "Content-Type: text/xml\r\nConnection: close\r\n";
            // Without Content-Length the client can only find the body's end when the connection
            // closes.
            if (!m_answer.withoutLength)
                head += "Content-Length: " + QByteArray::number(m_answer.body.size()) + "\r\n";
            socket->write(head + "\r\n" + m_answer.body);
        }
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    Answer m_answer;
    QList<QPointer<QTcpSocket>> m_sockets;
    QHash<QTcpSocket*, QByteArray> m_pending;
    QList<QByteArray> m_paths;
};
