// Developer tool: converts a document between RTF, HTML and plain text, the
// formats chosen by the file extensions (.rtf, .html/.htm, .txt).
// Usage: richtext-convert IN OUT

#include "richtext/richtextio.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

std::optional<richtext::Format> formatOf(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"rtf")
        return richtext::Format::Rtf;
    if (suffix == u"html" || suffix == u"htm")
        return richtext::Format::Html;
    if (suffix == u"txt")
        return richtext::Format::PlainText;
    return std::nullopt;
}

int fail(const QString& message)
{
    std::fprintf(stderr, "richtext-convert: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen"); // fonts need a GUI application, never a screen
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return fail(u"usage: richtext-convert IN OUT (.rtf, .html, .txt)"_s);
    const auto inFormat = formatOf(args.at(1));
    const auto outFormat = formatOf(args.at(2));
    if (!inFormat || !outFormat)
        return fail(u"unknown file extension; use .rtf, .html or .txt"_s);

    QFile in(args.at(1));
    if (!in.open(QIODevice::ReadOnly))
        return fail(u"%1: %2"_s.arg(args.at(1), in.errorString()));
    const QByteArray data = in.readAll();
    // An .rtf input is read as RTF (not by content), so a file that is not
    // RTF is reported instead of being shown as plain text.
    richtext::RichTextDocument document;
    QString error;
    if (!richtext::load(document, data, *inFormat, &error))
        return fail(u"%1: %2"_s.arg(args.at(1), error));

    QFile out(args.at(2));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(u"%1: %2"_s.arg(args.at(2), out.errorString()));
    const QByteArray bytes = richtext::save(document, *outFormat);
    if (out.write(bytes) != bytes.size() || !out.flush())
        return fail(u"%1: %2"_s.arg(args.at(2), out.errorString()));
    return 0;
}
