// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Running pocket-sim and qal-pocket as processes for end-to-end tests, on loopback only.

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <memory>

namespace qal::test {

// pocket-sim on 127.0.0.1 with a free port of its own choosing.
class SimProcess {
public:
    explicit SimProcess(const QStringList& arguments);
    ~SimProcess();
    bool started() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    QString device() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QByteArray log();  // what it wrote to stderr so far
    void kill();       // the device goes away at once: its connections drop

private:
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
};

struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
    qint64 elapsed_ms = 0;
};

// Runs qal-pocket with `arguments`; QAL_POCKET_DEVICE is set to a loopback guard.
CliResult runCli(const QStringList& arguments, int timeout_ms = 30000);

// Starts qal-pocket with `arguments` in runCli's environment and returns at once, for a test
// that reads binary output or sends a signal.
void startCli(QProcess& process, const QStringList& arguments);

// Waits up to `timeout_ms` for a started qal-pocket to end and takes its exit code and output;
// one that does not end is killed (exit code -1, "(did not finish)").
CliResult finishCli(QProcess& process, int timeout_ms = 30000);

// Adds what the simulator writes to `log` until `log` holds `needle` or `timeout_ms` passed;
// returns `log`.
QString waitForLog(SimProcess& sim, QString& log, const QString& needle, int timeout_ms = 2000);

// A loopback port on which nothing listens.
quint16 unusedPort();

}  // namespace qal::test
