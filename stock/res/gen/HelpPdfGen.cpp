// Builds the help document the Help menu opens from its readable source, one
// guide per language, each starting on a new page:
//   ravn5-help-gen <output.pdf> <guide.txt>...
// A guide is UTF-8 text: "# " a title, "## " a heading, any other non-empty
// line a paragraph. The PDF is written by Qt's own PDF writer with the CJK
// face the program draws with. A missing or empty guide fails the build.
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QString>
#include <QTextDocument>

#include <cstdio>

namespace {

// One guide as HTML; false when it cannot be read or holds nothing.
bool GuideHtml(const QString& path, bool first, QString& html)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QString text = QString::fromUtf8(file.readAll());
    int blocks = 0;
    for (QString line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty()) continue;
        const QString style = (!first && blocks == 0) ? QStringLiteral(" style=\"page-break-before: always\"") : QString();
        if (line.startsWith(u"## "))
            html += QStringLiteral("<h2%1>%2</h2>").arg(style, line.mid(3).toHtmlEscaped());
        else if (line.startsWith(u"# "))
            html += QStringLiteral("<h1%1>%2</h1>").arg(style, line.mid(2).toHtmlEscaped());
        else
            html += QStringLiteral("<p%1>%2</p>").arg(style, line.toHtmlEscaped());
        ++blocks;
    }
    return blocks > 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: ravn5-help-gen <output.pdf> <guide.txt>...\n");
        return 2;
    }
    // No screen is needed: the build machine may have none.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString html = QStringLiteral("<html><body>");
    for (int i = 2; i < argc; ++i) {
        if (!GuideHtml(QString::fromLocal8Bit(argv[i]), i == 2, html)) {
            std::fprintf(stderr, "ravn5-help-gen: guide %s is missing or empty\n", argv[i]);
            return 1;
        }
    }
    html += QStringLiteral("</body></html>");

    QPdfWriter writer(QString::fromLocal8Bit(argv[1]));
    writer.setTitle(QStringLiteral("RAVN5"));
    writer.setCreator(QStringLiteral("RAVN5"));
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    writer.setResolution(300);
    QTextDocument doc;
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPointSizeF(11);
    doc.setDefaultFont(font);
    doc.setHtml(html);
    doc.print(&writer);
    return 0;
}
