/*
 * Writes results as JUnit XML with QXmlStreamWriter: a testsuites root and one testsuite, both
 * carrying the same totals, then one testcase per result. A failing case gets a failure element
 * and, when it has a trace tail, a system-out element. Every text taken from a result passes
 * through xmlSafe first, because the writer escapes markup but cannot express characters that XML
 * 1.0 forbids.
 */
#include "devhost/validate/JUnitReport.h"

#include <QXmlStreamWriter>

namespace devhost {

namespace {

QString seconds(double value) {
    // Three decimals: 1.23456 becomes "1.235".
    return QString::number(value, 'f', 3);
}

// Characters XML 1.0 cannot hold at all, even escaped, written as \uXXXX
// (a NUL inside a renderer's name would otherwise make the report unreadable).
QString xmlSafe(const QString& text) {
    QString safe;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if ((code < 0x20 && code != '\t' && code != '\n' && code != '\r') || code == 0xFFFE ||
            code == 0xFFFF) {
            safe += QString("\\u%1").arg(code, 4, 16, QChar('0'));
        } else {
            safe += c;
        }
    }
    return safe;
}

}  // namespace

QByteArray junitReport(const std::vector<ScenarioResult>& results) {
    int failures = 0;
    double total = 0;
    for (const ScenarioResult& result : results) {
        // Every result that did not pass counts as a failure, which is why errors and skipped are
        // written as 0.
        failures += result.passed() ? 0 : 1;
        total += result.seconds;
    }
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement("testsuites");
    writer.writeAttribute("name", "devhost --validate");
    writer.writeAttribute("tests", QString::number(results.size()));
    writer.writeAttribute("failures", QString::number(failures));
    writer.writeAttribute("errors", "0");
    writer.writeAttribute("time", seconds(total));
    writer.writeStartElement("testsuite");
    writer.writeAttribute("name", "scenarios");
    writer.writeAttribute("tests", QString::number(results.size()));
    writer.writeAttribute("failures", QString::number(failures));
    writer.writeAttribute("errors", "0");
    writer.writeAttribute("skipped", "0");
    writer.writeAttribute("time", seconds(total));
    for (const ScenarioResult& result : results) {
        writer.writeStartElement("testcase");
        writer.writeAttribute("name", xmlSafe(result.name));
        writer.writeAttribute("classname", "scenarios");
        writer.writeAttribute("file", xmlSafe(result.path));
        writer.writeAttribute("time", seconds(result.seconds));
        if (!result.passed()) {
            QStringList lines;
            for (const std::string& problem : result.problems) {
                lines << xmlSafe(QString::fromStdString(problem));
            }
            writer.writeStartElement("failure");
            // The attribute holds the first problem line; the element's text holds all of them,
            // joined by newlines.
            writer.writeAttribute("message", lines.first());
            writer.writeAttribute("type", "contract");
            writer.writeCharacters(lines.join('\n'));
            writer.writeEndElement();
            // The last lines of the case's trace, its step markers among
            // them: what it did before it failed.
            if (!result.traceTail.empty()) {
                QStringList trace;
                for (const std::string& line : result.traceTail) {
                    trace << xmlSafe(QString::fromStdString(line));
                }
                writer.writeTextElement("system-out", trace.join('\n'));
            }
        }
        // This closes the testcase; the next two close testsuite, then testsuites, in reverse
        // order of opening.
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

}  // namespace devhost
