#include "devhost/app/RowsOutput.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "devhost/player/PlayerModel.h"
#include "devhost/player/StreamFacts.h"
#include "devhost/session/WidgetTree.h"
#include "devhost/session/WindowRows.h"
#include "devhost/support/OneLine.h"
#include "devhost/support/RowIds.h"

namespace devhost {

namespace {

// The one value the plug-in writes through its translation: the audio
// format's, whose pattern puts a word beside the tag. Read back into the
// pattern's own words, the value a script reads is the same in every
// language.
QString untranslatedAudioFormat(const QString& shown) {
    static const char* const kContext = "Vantrel::FileInfoPlugin";
    static const char* const kPattern = "%1 (Tag %2)";
    const QString translated = QCoreApplication::translate(kContext, kPattern);
    if (translated == QLatin1String(kPattern)) {
        return shown;
    }
    QString pattern = QRegularExpression::escape(translated);
    pattern.replace(QRegularExpression::escape("%1"), "(.*)");
    pattern.replace(QRegularExpression::escape("%2"), "([0-9]+)");
    const QRegularExpressionMatch match =
        QRegularExpression(QRegularExpression::anchoredPattern(pattern),
                           QRegularExpression::DotMatchesEverythingOption)
            .match(shown);
    return match.hasMatch()
               ? QString::fromLatin1(kPattern).arg(match.captured(1), match.captured(2))
               : shown;
}

QJsonObject playerAsJson(const PlayerModel& player, const std::set<std::uint64_t>& listed) {
    QJsonArray streams;
    for (const PlayerStream& stream : player.streams) {
        // Identifiers stay below 2^53, so a JSON number holds them exactly.
        QJsonObject entry{{"id", static_cast<double>(stream.id)},
                          {"kind", streamKind(stream.typeFlags)},
                          {"flags", static_cast<double>(stream.typeFlags)}};
        if (isVideoStream(stream.typeFlags)) {
            entry.insert("fourCC", QString::fromStdString(stream.fourCC));
        }
        if (isAudioStream(stream.typeFlags)) {
            entry.insert("formatTag", static_cast<double>(stream.formatTag));
        }
        entry.insert("decoder", QString::fromStdString(stream.decoderName));
        // What the plug-in itself was told, whichever filter it asked with.
        entry.insert("seenByPlugin", listed.count(stream.id) != 0);
        streams.append(entry);
    }
    return {{"videoRenderer", QString::fromStdString(player.videoRendererName)},
            {"audioRenderer", QString::fromStdString(player.audioRendererName)},
            {"basicPlayback", player.basicPlayback},
            {"streams", streams}};
}

}  // namespace

QByteArray rowsAsText(QWidget* window) {
    const WindowRows rows = WindowRows::of(window);
    // Any other window is described as its widget tree.
    if (rows.values.empty()) {
        return widgetTreeAsText(window);
    }
    QByteArray text;
    // Escaped as the trace escapes them: a value's newline cannot add a row
    // of its own, nor a carriage return overwrite one on a terminal.
    for (std::size_t i = 0; i < rows.values.size(); ++i) {
        text += printable(rows.captions[static_cast<int>(i)]).toUtf8() + ' ' +
                printable(rows.values[i]->text()).toUtf8() + '\n';
    }
    return text;
}

QByteArray rowsAsJson(QWidget* window, const PlayerModel& player,
                      const std::set<std::uint64_t>& listed) {
    const WindowRows rows = WindowRows::of(window);
    QJsonArray rowArray;
    for (std::size_t i = 0; i < rows.values.size(); ++i) {
        QJsonObject row;
        QString value = rows.values[i]->text();
        // A window of another library may have more rows than the six named.
        if (i < kRowIds.size()) {
            row.insert("id", kRowIds[i]);
            if (QLatin1String(kRowIds[i]) == QLatin1String("audioFormat")) {
                value = untranslatedAudioFormat(value);
            }
        }
        row.insert("caption", rows.captions[static_cast<int>(i)]);
        row.insert("value", value);
        rowArray.append(row);
    }
    const QJsonObject object{{"title", window->windowTitle()},
                             {"visible", window->isVisible()},
                             {"rows", rowArray},
                             {"widgets", widgetTree(window)},
                             {"player", playerAsJson(player, listed)}};
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

}  // namespace devhost
