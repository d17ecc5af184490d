#pragma once

#include "helpers/systypes.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// The maker's addresses: the version file and the setup on the download
// server, and the product's web site. Every address is HTTPS, so that neither
// the version nor the setup can be swapped on the way.
namespace orvikweb {

inline constexpr auto kDownloadHost = "download.orvik-software.de";
inline constexpr auto kWebSiteHost = "www.orvik-software.de";

QUrl versionFileUrl();
QUrl setupDownloadUrl();
QUrl webSiteUrl();
// The web site's host name, as the update notice shows it.
QString webSiteHost();

// Test seam: the version file's address (a local server); empty for the real one.
void setVersionFileUrlForTesting(const QUrl& url);

} // namespace orvikweb

// What no version could be read gives.
inline constexpr auto kNoVersion = "0.0.0.0";

// The text of the "Version" child of the top-level element "Orvik", trimmed;
// "0.0.0.0" for anything else: a document that is not well-formed, one with a
// document type declaration (no entity is ever resolved), another top-level
// element, or no "Version" child.
QString versionFromXml(QByteArrayView content);

// Reads "Major.Minor.Release.Build" from the left; the first part that is no
// whole decimal integer (an empty part, a part without a following ".", a
// trailing ".5") ends the reading, the numbers read so far count and the rest
// stay 0. Each number keeps its low 16 bits ("70000" reads as 4464).
TDateiVersionInfo parseVersion(const QString& text);

// True when the first of Major, Minor, Release, Build that differs is greater online.
bool isNewerVersion(const TDateiVersionInfo& online, const TDateiVersionInfo& installed);

// One fetch of the online version file, on the event loop: finished() comes
// exactly once with the version text, or with "0.0.0.0" when the server cannot
// be reached, is too slow, answers with an error status or with a body that is
// too large or no version file. abort() ends the fetch without finished().
class VersionFileFetch : public QObject
{
    Q_OBJECT

public:
    static constexpr int kTimeoutMs = 3000;
    static constexpr qint64 kMaxBytes = 64 * 1024;

    explicit VersionFileFetch(QObject* parent = nullptr);
    ~VersionFileFetch() override;

    void start();
    void abort();
    bool running() const { return m_reply != nullptr; }

    // Test seam: the time-out of every fetch from now on; 0 for the real one.
    static void setTimeoutForTesting(int ms);

signals:
    void finished(const QString& version);

private:
    void onReadyRead();
    void onMetaDataChanged();
    void onReplyFinished();
    void finish(const QString& version);
    void dropReply();

    QNetworkAccessManager* m_manager;
    QNetworkReply* m_reply = nullptr;
    QTimer m_timeout;
    QByteArray m_body;
    bool m_done = false;
};
