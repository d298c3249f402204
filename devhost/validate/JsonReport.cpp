/*
 * Builds one indented JSON object: a cases array with one entry per result, the pass and fail
 * counts, and the run's seed when the run fuzzed. Optional keys appear only when they carry
 * something: file for a non-empty path, seed for a non-zero seed, trace for a case that failed.
 */
#include "devhost/validate/JsonReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace devhost {

namespace {

QJsonArray linesOf(const std::vector<std::string>& lines) {
    QJsonArray array;
    for (const std::string& line : lines) {
        array.append(QString::fromStdString(line));
    }
    return array;
}

// Seeds are 64-bit: as text, which a JSON number cannot hold exactly.
QString seedText(std::uint64_t seed) {
    // A double cannot hold 18446744073709551615 exactly, so it goes out as that decimal string.
    return QString::number(seed);
}

}  // namespace

QByteArray jsonReport(const std::vector<ScenarioResult>& results, std::uint64_t fuzzSeed,
                      bool fuzzed) {
    QJsonArray cases;
    int failed = 0;
    for (const ScenarioResult& result : results) {
        QJsonObject entry{{"name", result.name},
                          {"status", result.passed() ? "passed" : "failed"},
                          {"lines", linesOf(result.problems)},
                          {"seconds", result.seconds}};
        if (!result.path.isEmpty()) {
            entry.insert("file", result.path);
        }
        // A seed of 0 is left out of the entry.
        if (result.seed != 0) {
            entry.insert("seed", seedText(result.seed));
        }
        if (!result.passed()) {
            ++failed;
            entry.insert("trace", linesOf(result.traceTail));
        }
        cases.append(entry);
    }
    QJsonObject report{{"cases", cases},
                       {"passed", static_cast<int>(results.size()) - failed},
                       {"failed", failed}};
    if (fuzzed) {
        report.insert("seed", seedText(fuzzSeed));
    }
    return QJsonDocument(report).toJson(QJsonDocument::Indented);
}

}  // namespace devhost
