/*
 * Gets a run ready before any session is made and ends it afterwards. The files it will write are
 * checked first: each must be writable, and none may be the same file as an input, the plug-in
 * library or another output. Then the plug-in's translation is installed from its bytes, and the
 * trace is opened. beginWithSource chains these steps around reading the source. makeSession
 * builds a traced session. withTrace and endSession decide the final status from the trace's write
 * error, the plug-in's first fault and the session's stop.
 */
#include "devhost/app/RunSetup.h"

#include <sys/stat.h>

#include <vector>

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include "devhost/app/CommandLine.h"
#include "devhost/app/Screenshot.h"
#include "devhost/loader/PluginGuard.h"
#include "devhost/player/SourceBytes.h"
#include "devhost/session/HostSession.h"
#include "devhost/session/HostSource.h"
#include "devhost/support/ExitStatus.h"
#include "devhost/support/FileIdentity.h"
#include "devhost/support/FileName.h"
#include "devhost/support/InstallLayout.h"
#include "devhost/support/OneLine.h"
#include "devhost/support/OutputFile.h"
#include "devhost/support/StopSignals.h"

namespace devhost {

namespace {

// Why the files the command line asks for cannot be written, or empty.
QString outputTargetProblem(const CommandLine& commandLine) {
    // Only the first problem found is returned, screenshot before trace before reports, so a run
    // with several bad outputs names just one of them.
    if (!commandLine.screenshot.isEmpty()) {
        const QString problem = screenshotTargetProblem(commandLine.screenshot);
        if (!problem.isEmpty()) {
            return cannotWriteScreenshot(commandLine.screenshot, problem);
        }
    }
    if (!commandLine.traceFile.isEmpty()) {
        const QString problem = outputFileProblem(commandLine.traceFile);
        if (!problem.isEmpty()) {
            return cannotWriteTrace(commandLine.traceFile, problem);
        }
    }
    // The JUnit and JSON reports share one refusal line; an empty name means that report was not
    // asked for.
    for (const QString& report : {commandLine.junit, commandLine.reportJson}) {
        if (!report.isEmpty()) {
            const QString problem = outputFileProblem(report);
            if (!problem.isEmpty()) {
                return cannotWriteReport(report, problem);
            }
        }
    }
    return QString();
}

// More than any plug-in's texts take.
constexpr qint64 kLargestTranslation = 16 * 1024 * 1024;

// `what` is the file's role in the refusal line, such as "trace file" or "input".
struct NamedFile {
    const char* what;
    QString path;
};

// The file at `path`, if there is one.
std::optional<FileIdentity> identityOf(const QString& path) {
    struct stat status {};
    // An empty path, or one stat cannot reach, gives nothing, so an output that does not exist yet
    // never matches an input by identity. Because stat follows symlinks, a link to an input counts
    // as that input.
    if (path.isEmpty() || ::stat(encodeFileName(path).constData(), &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity::of(status);
}

// Device and inode together pick out one file, so hard links and symlinks to the same file are
// caught where comparing paths would miss them.
bool sameFile(const FileIdentity& a, const FileIdentity& b) {
    return a.device == b.device && a.inode == b.inode;
}

// Why the outputs cannot be written without destroying what the run reads
// or each other, or empty.
QString outputsOverlap(const CommandLine& commandLine, const QStringList& inputs) {
    std::vector<NamedFile> outputs;
    for (const NamedFile& output :
         {NamedFile{"screenshot", commandLine.screenshot},
          NamedFile{"trace file", commandLine.traceFile}, NamedFile{"report", commandLine.junit},
          NamedFile{"JSON report", commandLine.reportJson}}) {
        if (!output.path.isEmpty()) {
            outputs.push_back(output);
        }
    }
    std::vector<NamedFile> read;
    for (const QString& input : inputs) {
        read.push_back({"input", input});
    }
    // The library is checked like an input: overwriting it with an output would destroy the
    // plug-in being run.
    read.push_back({"plug-in library", commandLine.library});
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const std::optional<FileIdentity> output = identityOf(outputs[i].path);
        for (const NamedFile& input : read) {
            const std::optional<FileIdentity> other = identityOf(input.path);
            // Refused only when both files exist and are the same one.
            if (output && other && sameFile(*output, *other)) {
                return QString(
                           "the %1 '%2' is the %3 '%4': writing it would destroy what the "
                           "run reads")
                    .arg(outputs[i].what, outputs[i].path, input.what, input.path);
            }
        }
        // Each pair of outputs is compared once. When either file is missing, their absolute paths
        // are compared instead, so two new outputs named "out.png" and "./out.png" are still
        // refused.
        for (std::size_t j = i + 1; j < outputs.size(); ++j) {
            const std::optional<FileIdentity> other = identityOf(outputs[j].path);
            const bool same = output && other ? sameFile(*output, *other)
                                              : QFileInfo(outputs[i].path).absoluteFilePath() ==
                                                    QFileInfo(outputs[j].path).absoluteFilePath();
            if (same) {
                return QString("the %1 and the %2 are the same file '%3'")
                    .arg(outputs[i].what, outputs[j].what, outputs[i].path);
            }
        }
    }
    return QString();
}

}  // namespace

QString cannotWriteTrace(const QString& path, const QString& reason) {
    return "cannot write the trace to '" + path + "': " + reason;
}

QString cannotWriteReport(const QString& path, const QString& reason) {
    return "cannot write the report to '" + path + "': " + reason;
}

// Only a reference is kept: the command line must outlive the set-up.
RunSetup::RunSetup(const CommandLine& commandLine) : commandLine(commandLine) {}

int RunSetup::prepare(const QStringList& inputs) {
    QString problem = outputTargetProblem(commandLine);
    // Overlap is checked only once every target is writable, so at most one line is said.
    if (problem.isEmpty()) {
        problem = outputsOverlap(commandLine, inputs);
    }
    if (!problem.isEmpty()) {
        return reportError(kBadInput, problem);
    }
    // The translation is installed only after the outputs pass; with no language asked for, the
    // plug-in's texts stay as they are.
    if (!commandLine.language.isEmpty()) {
        installPluginTranslation();
    }
    return kDone;
}

int RunSetup::openTrace() {
    QString problem;
    if (!commandLine.traceFile.isEmpty() && !trace.openFile(commandLine.traceFile, problem)) {
        return reportError(kBadInput, cannotWriteTrace(commandLine.traceFile, problem));
    }
    return kDone;
}

void RunSetup::installPluginTranslation() {
    // Candidates are tried in order and the first one that loads is installed.
    const QStringList candidates = translationFiles(commandLine.library, commandLine.language);
    for (const QString& file : candidates) {
        // Read by the host, by its bytes, and handed over whole: the
        // toolkit's loader would decode the name itself.
        QString ignored;
        const std::optional<SourceBytes> source = SourceBytes::open(file, "translation", ignored);
        std::optional<QByteArray> bytes;
        // A file that cannot be opened, is larger than kLargestTranslation (16 MiB) or is empty is
        // skipped. Its error is ignored: the single line after the loop covers every candidate.
        if (source && source->size() <= kLargestTranslation) {
            bytes = source->read(0, source->size(), ignored);
        }
        if (bytes && !bytes->isEmpty()) {
            // Kept in the member, because the translator reads these bytes in place. A later
            // candidate may overwrite the bytes of one that failed to load, which was never
            // installed.
            translationData = std::move(*bytes);
            if (translator.load(reinterpret_cast<const uchar*>(translationData.constData()),
                                static_cast<int>(translationData.size()))) {
                QApplication::installTranslator(&translator);
                return;
            }
        }
    }
    // Said once; the run goes on with the plug-in's own texts.
    reportError(kDone, QString("the plug-in has no '%1' translation (looked for %2); its texts "
                               "stay as they are")
                           .arg(commandLine.language, candidates.join(", ")));
}

std::optional<int> RunSetup::beginWithSource(std::optional<Scenario>& scenario) {
    if (const int status = prepare(commandLine.sources); status != kDone) {
        return status;
    }
    QString problem;
    scenario = loadHostSource(commandLine.source, problem);
    // A stop is checked before a missing scenario, so a stop while the source is read ends with 0
    // rather than as bad input.
    if (stopRequested()) {
        return kDone;
    }
    if (!scenario) {
        return reportError(kBadInput, problem);
    }
    // The trace is opened only after the source has been read, so a bad source never opens the
    // trace file.
    if (const int status = openTrace(); status != kDone) {
        return status;
    }
    return std::nullopt;
}

std::unique_ptr<HostSession> RunSetup::makeSession(const Scenario& scenario) {
    auto session = std::make_unique<HostSession>(encodeFileName(commandLine.library).toStdString());
    // Attached before the player model is set and before the session starts, so the trace covers
    // the whole session.
    attach(*session);
    session->playerModel() = scenario.player;
    return session;
}

void RunSetup::attach(HostSession& session) {
    if (commandLine.traces()) {
        trace.attach(session);
    }
}

int RunSetup::withTrace(int status) {
    // Closed first: only then is the trace's write error known.
    trace.close();
    // A status other than kDone has already said its own line, so a trace error is reported only
    // after an otherwise clean run. For example, status 1 with a failed trace still returns 1 and
    // says nothing more.
    if (status != kDone || trace.writeError().isEmpty()) {
        return status;
    }
    // With no trace file named, the trace went to stderr, and the line says so.
    return reportError(
        kBadInput, cannotWriteTrace(
                       commandLine.traceFile.isEmpty() ? QString("stderr") : commandLine.traceFile,
                       trace.writeError()));
}

int endSession(HostSession& session, int status, std::string fault) {
    // Stopped in every case, so the plug-in and the player are given back even when a fault was
    // passed in.
    const bool clean = session.stop();
    // Which fault is said: the one passed in, else the plug-in's first fault, else the session's
    // error, but only when the stop was not clean.
    if (fault.empty()) {
        fault = firstPluginFault();
    }
    if (fault.empty() && !clean) {
        fault = session.errorString();
    }
    return fault.empty() ? status : reportError(kPluginFailed, QString::fromStdString(fault));
}

}  // namespace devhost
