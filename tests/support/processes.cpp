// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/processes.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTcpServer>

namespace qal::test {

// Runs the simulator and the command-line program as child processes and collects what they print.
// The SimProcess constructor blocks until the simulator prints its listening line on stdout; the
// port taken from that line is what port() and device() give out. A failed start shows only as a
// port left at 0, so started() has to be asked first. runCli does in one call what startCli and
// finishCli do in two, and waitForLog gathers the simulator's stderr through log().
SimProcess::SimProcess(const QStringList& arguments) : m_process(std::make_unique<QProcess>()) {
    m_process->setProgram(QStringLiteral(POCKET_SIM_BIN));
    m_process->setArguments(QStringList{QStringLiteral("--listen"), QStringLiteral("127.0.0.1"),
                                        QStringLiteral("--port"), QStringLiteral("0")} +
                            arguments);
    m_process->start();
    if (!m_process->waitForStarted(5000)) return;
    static const QRegularExpression ready(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    // A simulator that makes long recordings first may take a while under the sanitizers;
    // a start that works costs no more than it takes.
    while (clock.elapsed() < 20000) {
        m_process->waitForReadyRead(100);
        out += m_process->readAllStandardOutput();
        const auto match = ready.match(QString::fromUtf8(out));
        if (match.hasMatch()) {
            m_port = static_cast<quint16>(match.captured(1).toUInt());
            return;
        }
        // A simulator that has exited ends the wait at once instead of after 20 seconds, with
        // m_port still 0.
        if (m_process->state() == QProcess::NotRunning) return;
    }
}

SimProcess::~SimProcess() {
    m_process->kill();
    m_process->waitForFinished(3000);
}

void SimProcess::kill() {
    if (!m_process) return;
    m_process->kill();
    m_process->waitForFinished(5000);
}

// Reading drains the buffer, so each call gives only what came since the last one.
QByteArray SimProcess::log() { return m_process->readAllStandardError(); }

CliResult runCli(const QStringList& arguments, int timeout_ms) {
    QProcess process;
    auto environment = QProcessEnvironment::systemEnvironment();
    // Overwrites any value inherited from the system environment.
    environment.insert(QStringLiteral("QAL_POCKET_DEVICE"), QStringLiteral("127.0.0.1:1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QAL_POCKET_BIN), arguments);
    return finishCli(process, timeout_ms);
}

CliResult finishCli(QProcess& process, int timeout_ms) {
    // Time counts from this call, not from the start of the process.
    QElapsedTimer clock;
    clock.start();
    CliResult result;
    if (!process.waitForFinished(timeout_ms)) {
        process.kill();
        process.waitForFinished(3000);
        result.err = QStringLiteral("(did not finish)");
        return result;
    }
    result.elapsed_ms = clock.elapsed();
    // exitCode() means something only after a normal exit: a program that returns 3 gives 3, one
    // that crashes gives -1.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString waitForLog(SimProcess& sim, QString& log, const QString& needle, int timeout_ms) {
    const QDeadlineTimer deadline(timeout_ms);
    do {
        // QProcess takes in the child's stderr from the event loop, so without this log() would
        // find nothing new.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        log += QString::fromUtf8(sim.log());
    } while (!log.contains(needle) && !deadline.hasExpired());
    return log;
}

void startCli(QProcess& process, const QStringList& arguments) {
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QAL_POCKET_DEVICE"), QStringLiteral("127.0.0.1:1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Must precede start(), which hands the environment to the child.
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(QAL_POCKET_BIN), arguments);
}

quint16 unusedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    // Read before close(), after which serverPort() gives 0.
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

}  // namespace qal::test
