#pragma once

#include <QByteArray>
#include <QString>

namespace devhost {

// Why `path` cannot take an output of the host, or empty: it must be a
// regular file, new or existing (a FIFO would block, a device swallow it),
// in an existing folder. Checked before the plug-in runs.
QString outputFileProblem(const QString& path);

// Opens `path` for writing, created or emptied, without waiting on it (so a
// FIFO put there meanwhile cannot block), for an output written as the run
// goes (the trace, which a user may follow while it grows). The descriptor,
// or -1 with `error` set.
int openOutputFile(const QString& path, QString& error);

// An output file written whole at the end, beside its place, in a new file of the same
// folder, and renamed into place once whole: a run that fails, is stopped or
// meets a file-size limit part-way leaves the file as it was, never half an
// output. What stands at the place when it is renamed (a FIFO put there
// meanwhile, say) is replaced, never opened. A forced stop removes the file
// beside too.
class OutputBeside {
public:
    OutputBeside() = default;
    // Removes the file beside unless it was put in place.
    ~OutputBeside();
    OutputBeside(const OutputBeside&) = delete;
    OutputBeside& operator=(const OutputBeside&) = delete;

    // Makes the file beside `path`. False with `error` set when it cannot.
    bool open(const QString& path, QString& error);
    bool isOpen() const { return descriptor >= 0; }

    // Writes all of `bytes`; false, with errno saying why, when it cannot.
    bool write(const QByteArray& bytes);

    // Puts the file in place. False with `error` set when it cannot; the
    // file beside is gone either way.
    bool commit(QString& error);
    // Removes the file beside.
    void discard();

private:
    QString path;
    QByteArray beside;
    int descriptor = -1;
};

// Writes all of `bytes` to `descriptor`; false, with errno saying why, when
// it cannot. It waits for a full pipe to take them, but not past a stop
// request (errno EINTR then), so a reader that stops reading cannot hold the
// host.
bool writeAll(int descriptor, const QByteArray& bytes);

// Writes `bytes` to stdout, as writeAll.
bool writeStdout(const QByteArray& bytes);

// Replaces the contents of `path` with `bytes`, whole, through a file
// beside it. False with `error` set when it cannot; `path` is then as it
// was.
bool writeOutputFile(const QString& path, const QByteArray& bytes, QString& error);

}  // namespace devhost
